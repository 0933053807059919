#include "sync/gtk/git_remote_sync_install.hpp"

#include "shell/app_model.hpp"

namespace wren::app {

namespace {

constexpr int kGitCopiesBannerPosition = 0;
constexpr int kGitMessageBannerPosition = 30;

}  // namespace

GitRemoteSyncInstall::GitRemoteSyncInstall(WindowContext& window, EditorViewModel& editor, AppModel& app,
                                           FolderSyncInstall& folder, Scheduler& scheduler, MainQueue& main)
    : editor_(editor) {
  model_ = SyncModel::create(SyncModelServices{app.core(), *app.keychain(), main, folder.line()});
  followWorkspace();
  connections_.push_back(editor.changed.connect([this] { followWorkspace(); }));

  toolbar_ = std::make_unique<SyncToolbarButton>(*model_, folder.model(), [this] { return editor_.hasWorkspace(); });
  window.window.packHeaderEnd(*toolbar_);

  messageBanner_ = makeGitRemoteMessageBanner(*model_, &window.panels, openSettings_, scheduler);
  window.content.addBanner(kGitMessageBannerPosition, *messageBanner_);
  copiesBanner_ = makeConflictedCopiesBanner(*model_);
  window.content.addBanner(kGitCopiesBannerPosition, *copiesBanner_);
}

GitRemoteSyncInstall::~GitRemoteSyncInstall() {
  for (auto& connection : connections_) connection.disconnect();
  for (Gtk::Widget* widget : {static_cast<Gtk::Widget*>(messageBanner_.get()), static_cast<Gtk::Widget*>(copiesBanner_.get())})
    if (widget->get_parent()) widget->unparent();
  if (toolbar_->get_parent()) toolbar_->unparent();
}

void GitRemoteSyncInstall::followWorkspace() {
  const auto root = editor_.session()->getWorkspaceRoot();
  if (root != model_->workspaceRoot()) model_->setWorkspaceRoot(root);
  if (toolbar_) toolbar_->refresh();
}

}  // namespace wren::app

/*
 * Wires git remote sync into one window. installGitRemoteSync finds the folder sync, builds a
 * GitRemoteSyncInstall on it and registers a settings section plus two window parts: the shared
 * model and the install itself. The install creates the model, hands it to a toolbar button and
 * three banners, and passes on three kinds of events: editor changes set the workspace root,
 * encryption changes update the locked state, and pulls refresh the sidebar and the unlock view.
 */
#include "sync/gtk/git_remote_sync_install.hpp"

#include <cstdlib>

#include "sync/gtk/sync_settings_sections.hpp"
#include "shell/app_model.hpp"
#include "encryption/encryption_model.hpp"
#include "encryption/gtk/encryption_install.hpp"
#include "sidebar/workspace_model.hpp"
#include "support/logger.hpp"

namespace wren::app {

void installGitRemoteSync(WindowContext& window) {
  FolderSyncInstall* folder = window.parts.find<FolderSyncInstall>();
  // The constructor needs the folder sync's line and model, so a wrong install order stops the
  // program here, after logging why.
  if (!folder) {
    Log::editor.error("The git remote sync is installed before the window's folder sync");
    std::abort();
  }
  auto installed = std::make_shared<GitRemoteSyncInstall>(window, *folder);
  installed->setOpenSettings(window.openSettings());
  // The section factory holds the model weakly, so registering it does not keep the model alive;
  // once the model is gone it returns no section.
  window.settings.addGeneralSection(
      [weak = std::weak_ptr<SyncModel>(installed->shared())](const SettingsHost& host) -> std::unique_ptr<SettingsSection> {
        auto model = weak.lock();
        return model ? advancedSyncSettings(host, *model) : nullptr;
      });
  window.parts.add(installed->shared());
  window.parts.add(std::move(installed));
}

GitRemoteSyncInstall::GitRemoteSyncInstall(WindowContext& window, FolderSyncInstall& folder)
    : editor_(*window.document) {
  AppModel& app = window.app;
  EditorViewModel& editor = editor_;
  Scheduler& scheduler = window.scheduler;
  MainQueue& main = window.main;
  // Created before any widget, since the toolbar and the banners take the model by reference. It
  // gets the folder sync's line instead of one of its own.
  model_ = SyncModel::create(SyncModelServices{app.core(), *app.keychain(), main, folder.line()});
  followWorkspace();
  connections_.push_back(editor.changed.connect([this] { followWorkspace(); }));

  toolbar_ = std::make_unique<SyncToolbarButton>(*model_, folder.model(), [this] { return editor_.hasWorkspace(); });
  window.packHeaderEnd(*toolbar_);

  messageBanner_ = makeGitRemoteMessageBanner(*model_, &window.panels, openSettings_, scheduler);
  window.content.addBanner("sync.remote-message", *messageBanner_);
  copiesBanner_ = makeConflictedCopiesBanner(*model_);
  window.content.addBanner("sync.conflicted-copies", *copiesBanner_);
  movedTextBanner_ = makeMovedOwnTextBanner(
      *model_, [&editor](const std::string& path) { editor.openPath(path); }, scheduler);
  window.content.addBanner("sync.moved-own-text", *movedTextBanner_);
  // The sidebar is installed after this: it is looked up when a pull has changed the files.
  // Unlocking (or encrypting) here changes what the toolbar says. A sealing's progress does
  // not; the state the encryption read is the sync's too, so neither reads it twice.
  if (auto* encryption = window.parts.find<EncryptionModel>()) {
    connections_.push_back(encryption->changed.connect([encryption, model = model_.get()] {
      if (!encryption->sealing()) model->followEncryption(encryption->statusRoot(), encryption->status());
    }));
  }
  // A pull may bring the history of another device, sealed: the unlock view follows.
  connections_.push_back(model_->pulled.connect([&parts = window.parts, model = model_.get()] {
    if (auto* workspace = parts.find<WorkspaceModel>()) workspace->refresh();
    followIncomingHistory(parts, model->workspaceRoot());
    model->refreshLocked();
  }));
}

GitRemoteSyncInstall::~GitRemoteSyncInstall() {
  // The handlers capture this object or raw pointers, so they are cut before the members they use
  // are destroyed.
  for (auto& connection : connections_) connection.disconnect();
  // These widgets belong to the unique_ptrs here, not to the containers showing them, so each is
  // taken out of its parent before it is destroyed.
  for (Gtk::Widget* widget : {static_cast<Gtk::Widget*>(messageBanner_.get()), static_cast<Gtk::Widget*>(copiesBanner_.get()),
                              static_cast<Gtk::Widget*>(movedTextBanner_.get())})
    if (widget->get_parent()) widget->unparent();
  if (toolbar_->get_parent()) toolbar_->unparent();
}

void GitRemoteSyncInstall::followWorkspace() {
  const auto root = editor_.session()->getWorkspaceRoot();
  // Runs on every editor change, so the model is told only of a root that differs from the one it
  // has.
  if (root != model_->workspaceRoot()) model_->setWorkspaceRoot(root);
  // Null during the constructor's first call, which comes before the toolbar is made.
  if (toolbar_) toolbar_->refresh();
}

}  // namespace wren::app

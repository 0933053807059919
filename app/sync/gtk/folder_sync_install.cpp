#include "sync/gtk/folder_sync_install.hpp"

#include <chrono>

#include "shell/app_model.hpp"
#include "sync/device_identity.hpp"

namespace wren::app {
namespace core = wrenfold_core;

namespace {

constexpr int kProviderConflictsBannerPosition = 20;
constexpr int kFolderMessageBannerPosition = 40;

int64_t secondsSince1970() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

FolderSyncInstall::FolderSyncInstall(WindowContext& window, EditorViewModel& editor, AppModel& app,
                                     Scheduler& scheduler, MainQueue& main)
    : editor_(editor) {
  model_ = FolderSyncModel::create(FolderSyncServices{app.core(), app.userDefaults(), *app.keychain(), scheduler, main,
                                                      line_, line_, secondsSince1970, currentDeviceLabel()});
  followWorkspace();
  connections_.push_back(editor.changed.connect([this] { followWorkspace(); }));
  // A save or an open is when a provider's copies of the note are looked for.
  const auto noticeConflicts = [this] {
    if (const auto& path = editor_.documentPath()) model_->noticeProviderConflicts(*path);
  };
  connections_.push_back(editor.saved.connect(noticeConflicts));
  connections_.push_back(editor.documentLoaded.connect(noticeConflicts));
  EditorWindow& shown = window.window;
  connections_.push_back(shown.property_is_active().signal_changed().connect([this, &shown] {
    if (!shown.is_active()) {
      model_->sync(core::SyncTrigger::appBackgrounding, false);
      return;
    }
    model_->sync(core::SyncTrigger::appForegrounded, false);
    // The open note is checked against the disk once the exchange has brought in what it brings.
    model_->whenIdle([editor = editor_.weak_from_this()] {
      if (auto open = editor.lock()) open->outsideChanges().handleDiskChange();
    });
  }));
  model_->startPeriodicSync();
  // After the outside-change banner, before the sync message banners.
  conflictsBanner_ = makeProviderConflictsBanner(*model_, app.core());
  window.content.addBanner(kProviderConflictsBannerPosition, *conflictsBanner_);
  // Last of the banners, after the git remote's message.
  messageBanner_ = std::make_unique<SyncBanner>(
      "rt.folderSync.message",
      SyncBannerSource{model_->changed, [this] { return model_->errorMessage(); },
                       [this] { return model_->successMessage(); }, [] { return std::nullopt; },
                       [this] { model_->dismissMessages(); }},
      scheduler);
  window.content.addBanner(kFolderMessageBannerPosition, *messageBanner_);
}

FolderSyncInstall::~FolderSyncInstall() {
  for (auto& connection : connections_) connection.disconnect();
  if (conflictsBanner_->get_parent()) conflictsBanner_->unparent();
  if (messageBanner_->get_parent()) messageBanner_->unparent();
}

void FolderSyncInstall::followWorkspace() {
  const auto root = editor_.session()->getWorkspaceRoot();
  if (root != model_->workspaceRoot()) model_->setWorkspaceRoot(root);
}

}  // namespace wren::app

#include "sync/gtk/folder_sync_install.hpp"

#include <chrono>

#include "shell/app_model.hpp"
#include "sync/device_identity.hpp"

namespace wren::app {
namespace core = wrenfold_core;

namespace {

constexpr int kProviderConflictsBannerPosition = 20;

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
  conflictsBanner_ = std::make_unique<ProviderConflictsBanner>(*model_, app.core());
  window.content.addBanner(kProviderConflictsBannerPosition, *conflictsBanner_);
}

FolderSyncInstall::~FolderSyncInstall() {
  for (auto& connection : connections_) connection.disconnect();
  if (conflictsBanner_->get_parent()) conflictsBanner_->unparent();
}

void FolderSyncInstall::followWorkspace() {
  const auto root = editor_.session()->getWorkspaceRoot();
  if (root != model_->workspaceRoot()) model_->setWorkspaceRoot(root);
}

}  // namespace wren::app

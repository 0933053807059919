/*
 * Connects one window to folder sync: it creates the model, keeps the model's workspace equal to
 * the editor's, starts exchanges as the window gains or loses focus, and puts two banners over the
 * document. Editor signals lead to followWorkspace() and the search for conflicts, while the
 * model's own signals drive the banners and the handling of incoming history.
 */
#include "sync/gtk/folder_sync_install.hpp"

#include <chrono>

#include "encryption/gtk/encryption_install.hpp"
#include "sync/gtk/sync_settings_sections.hpp"
#include "shell/app_model.hpp"
#include "sync/device_identity.hpp"

namespace wren::app {
namespace core = wrenfold_core;

namespace {

int64_t secondsSince1970() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

void installFolderSync(WindowContext& window) {
  auto installed = std::make_shared<FolderSyncInstall>(window);
  // The settings hook holds the model weakly, so it does not keep it alive; once the model is
  // gone, lock() gives null and no section is made.
  window.settings.addGeneralSection([weak = std::weak_ptr<FolderSyncModel>(installed->shared())](
                                        const SettingsHost& host) -> std::unique_ptr<SettingsSection> {
    auto model = weak.lock();
    return model ? folderSyncSettings(host, *model) : nullptr;
  });
  // shared() has to be read before the next line moves `installed` away.
  window.parts.add(installed->shared());
  window.parts.add(std::move(installed));
}

FolderSyncInstall::FolderSyncInstall(WindowContext& window) : editor_(*window.document) {
  AppModel& app = window.app;
  EditorViewModel& editor = editor_;
  Scheduler& scheduler = window.scheduler;
  MainQueue& main = window.main;
  model_ = FolderSyncModel::create(FolderSyncServices{app.core(), app.userDefaults(), *app.keychain(), scheduler, main,
                                                      line_, line_, secondsSince1970, currentDeviceLabel()});
  // A workspace that is already open is passed on now, since the signal connected below tells of
  // later changes only.
  followWorkspace();
  connections_.push_back(editor.changed.connect([this] { followWorkspace(); }));
  // A save or an open is when a provider's copies of the note are looked for.
  const auto noticeConflicts = [this] {
    // A note without a path has no file to look beside, so nothing is done for it.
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
  conflictsBanner_ = makeProviderConflictsBanner(*model_, app.core());
  window.content.addBanner("sync.provider-conflicts", *conflictsBanner_);
  // The callback that returns nullopt is the action, so this banner has no action button.
  messageBanner_ = std::make_unique<SyncBanner>(
      "rt.folderSync.message",
      SyncBannerSource{model_->changed, [this] { return model_->errorMessage(); },
                       [this] { return model_->successMessage(); }, [] { return std::nullopt; },
                       [this] { model_->dismissMessages(); }},
      scheduler);
  window.content.addBanner("sync.folder-message", *messageBanner_);
  connections_.push_back(model_->imported.connect(
      [&parts = window.parts, model = model_.get()] { followIncomingHistory(parts, model->workspaceRoot()); }));
}

FolderSyncInstall::~FolderSyncInstall() {
  // The slots capture this object and its model by plain pointer, so they are cut before anything
  // they use is torn down.
  for (auto& connection : connections_) connection.disconnect();
  // The banners are owned here but sit in the window's content. The parent is checked first
  // because the content may already have let them go.
  if (conflictsBanner_->get_parent()) conflictsBanner_->unparent();
  if (messageBanner_->get_parent()) messageBanner_->unparent();
}

void FolderSyncInstall::followWorkspace() {
  const auto root = editor_.session()->getWorkspaceRoot();
  // The editor's change signal is not only about the workspace, so the root is passed on just when
  // it differs.
  if (root != model_->workspaceRoot()) model_->setWorkspaceRoot(root);
}

}  // namespace wren::app

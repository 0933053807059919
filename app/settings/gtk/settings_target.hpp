// The editor window whose settings the settings window shows, and its models; the window also
// hosts sections of models other folders own (encryption, folder and git remote sync, orphaned
// history). A model left out has its section left out.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "document/editor_view_model.hpp"
#include "shell/app_model.hpp"
#include "shell/panel_state.hpp"

namespace wren::app {

class AiAssistantModel;
class FolderSyncModel;
class EncryptionModel;
class RecoveryCodeSheet;
class VersionHistoryModel;
class WorkspaceHistoryModel;
class SyncModel;
class PublishingModel;

struct SettingsTarget {
  AppModel& app;
  EditorViewModel& model;
  PanelState& panels;
  FolderSyncModel* folderSync = nullptr;  // none: the window syncs no folder
  GtkWindow* settingsWindow = nullptr;    // what the settings' own sheets stand over
  std::shared_ptr<AiAssistantModel> assistant = nullptr;  // none: the window has no assistant
  EncryptionModel* encryption = nullptr;
  RecoveryCodeSheet* recoveryCode = nullptr;  // the window's own, put over the settings while they show
  std::shared_ptr<VersionHistoryModel> fileHistory = nullptr;
  std::shared_ptr<WorkspaceHistoryModel> workspaceHistory = nullptr;
  SyncModel* gitRemote = nullptr;
  std::shared_ptr<PublishingModel> publishing = nullptr;
};

}  // namespace wren::app

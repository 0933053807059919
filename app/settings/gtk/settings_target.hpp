// The editor window whose settings the settings window shows, and its models; the window may
// also host sections of models other folders own (folder sync so far).
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "document/editor_view_model.hpp"
#include "shell/app_model.hpp"
#include "shell/panel_state.hpp"

namespace wren::app {

class AiAssistantModel;
class FolderSyncModel;

struct SettingsTarget {
  AppModel& app;
  EditorViewModel& model;
  PanelState& panels;
  FolderSyncModel* folderSync = nullptr;  // none: the window syncs no folder
  GtkWindow* settingsWindow = nullptr;    // what the settings' own sheets stand over
  std::shared_ptr<AiAssistantModel> assistant = nullptr;  // none: the window has no assistant
};

}  // namespace wren::app

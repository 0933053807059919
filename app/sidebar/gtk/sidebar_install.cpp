#include "sidebar/gtk/sidebar_install.hpp"

#include "daily/todays_note.hpp"
#include "shell/window_layout.hpp"
#include "sidebar/gtk/sidebar_view.hpp"

namespace wren::app {

std::unique_ptr<InstalledSidebar> installSidebar(WindowContext& window, const std::shared_ptr<EditorViewModel>& model,
                                                 BackgroundServices services) {
  auto installed = std::make_unique<InstalledSidebar>();
  auto workspace = installed->workspace = WorkspaceModel::create(model, services);
  EditorWindow& w = window.window;
  window.content.registerPanel({PanelState::ActivePane::workspace, kWorkspaceDivider, "workspaceSidebarWidth", 250.0,
                                [workspace, &w] { return std::make_unique<SidebarView>(workspace, w); }});
  PanelState& panels = window.panels;
  window.actions.on("win.toggle-workspace", [&panels] { panels.toggle(PanelState::ActivePane::workspace); });
  window.actions.on("win.go-back", [&model = *model] { model.goBack(); });
  window.actions.on("win.go-forward", [&model = *model] { model.goForward(); });
  window.actions.on("win.todays-note", [&model = *model] { openTodaysNote(model, todaysDailyNoteDates()); });
  // A folder opened in the window shows its tree.
  const auto show = [&panels] {
    if (!panels.showingWorkspace()) panels.toggle(PanelState::ActivePane::workspace);
  };
  // Only a folder opened in the window shows it: a window that starts on a folder keeps its
  // keys in the editor.
  installed->showOnOpen = model->workspaceOpened.connect(show);
  return installed;
}

}  // namespace wren::app

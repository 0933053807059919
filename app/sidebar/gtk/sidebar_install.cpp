#include "sidebar/gtk/sidebar_install.hpp"

#include "document/todays_note.hpp"
#include "platform/folder_monitor.hpp"
#include "sidebar/gtk/sidebar_view.hpp"

namespace wren::app {

void installSidebar(WindowContext& window) {
  const std::shared_ptr<EditorViewModel>& model = window.document;
  BackgroundServices services{window.scheduler, window.workers, window.main};
  auto installed = std::make_shared<InstalledSidebar>();
  auto workspace = installed->workspace = WorkspaceModel::create(model, services);
  workspace->setFolderWatch([](const std::string& folder, auto changed) -> std::shared_ptr<void> {
    return std::make_shared<FolderMonitor>(folder, [changed = std::move(changed)](const FolderEvent& event) {
      changed(event.name, event.listingChanged);
      if (event.renamedTo) changed(*event.renamedTo, true);
    });
  });
  EditorWindow& w = window.window;
  window.addPanel({PanelState::ActivePane::workspace, PanelSide::leading, {200, 400, false}, "workspaceSidebarWidth",
                   240.0, "win.toggle-workspace", [workspace, &w] { return std::make_unique<SidebarView>(workspace, w); }});
  PanelState& panels = window.panels;
  window.actions.on("win.go-back", [&model = *model] { model.goBack(); });
  window.actions.on("win.go-forward", [&model = *model] { model.goForward(); });
  window.actions.on("win.todays-note", [&model = *model] { openTodaysNote(model, todaysDailyNoteDates()); });
  // A folder opened in the window shows its tree.
  const auto show = [&panels] { panels.setShowingWorkspace(true); };
  // Only a folder opened in the window shows it: a window that starts on a folder keeps its
  // keys in the editor.
  installed->showOnOpen = model->workspaceOpened.connect(show);
  window.parts.add(std::move(workspace));
  window.parts.add(std::move(installed));
}

}  // namespace wren::app

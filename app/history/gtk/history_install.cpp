#include "history/gtk/history_install.hpp"

#include "document/editor_view_model.hpp"
#include "history/gtk/change_summary_presenter.hpp"
#include "history/gtk/timeline_panel.hpp"
#include "history/workspace_history_model.hpp"
#include "shell/app_model.hpp"

namespace wren::app {

std::pair<std::shared_ptr<VersionHistoryModel>, std::shared_ptr<WorkspaceHistoryModel>> installHistory(
    WindowContext& window, const std::shared_ptr<EditorViewModel>& document, AppModel& app, WorkerQueue& workers,
    MainQueue& main, TakeEditorText takeEditorText) {
  auto model = VersionHistoryModel::create(document, workers, main);
  // Lives with the window's panel registry, so it hears other windows' restores while hidden.
  auto workspace = WorkspaceHistoryModel::create(document, workers, main, app.workspaceRestored);
  std::weak_ptr<VersionHistoryModel> weak = model;
  Gtk::Window& parent = window.window;
  auto summaries = std::make_shared<ChangeSummaryPresenter>(
      parent, ChangeSummaryModel::create(document->session(), main), [&app]() -> std::optional<std::string> {
        const std::string& key = app.aiKey().value();
        return key.empty() ? std::nullopt : std::optional<std::string>(key);
      });
  window.content.registerPanel({PanelState::ActivePane::timeline, kTimelineDivider, "timelineSidebarWidth", 280.0,
                                [weak, workspace, summaries, &parent, &appearance = document->appearance(),
                                 takeEditorText = std::move(takeEditorText)]() -> std::unique_ptr<Gtk::Widget> {
                                  auto model = weak.lock();
                                  if (!model) return std::make_unique<Gtk::Box>();
                                  return std::make_unique<TimelinePanel>(
                                      model, workspace, parent, appearance,
                                      [summaries](const std::string& from, const std::optional<std::string>& to) {
                                        summaries->summarise(from, to);
                                      },
                                      takeEditorText);
                                }});
  PanelState& panels = window.panels;
  window.actions.on("win.toggle-history", [&panels] { panels.toggle(PanelState::ActivePane::timeline); });
  // Only the history panel opens; whatever else is shown stays.
  window.actions.on("win.commit-version", [&panels] {
    if (!panels.showingTimeline()) panels.setShowingTimeline(true);
  });
  return {model, workspace};
}

}  // namespace wren::app

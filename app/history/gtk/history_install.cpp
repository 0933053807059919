/*
 * Wires version history into the app and into each window. The app gets one model of orphaned
 * histories; a window gets its own file and workspace models, a presenter for change summaries, a
 * timeline panel factory and an action that opens the panel. The settings section is added only if
 * the app's model is already registered, so installAppHistory() has to run before installHistory()
 * for it to appear.
 */
#include "history/gtk/history_install.hpp"

#include "assistant/ai_key.hpp"
#include "assistant/assistant_settings.hpp"
#include "document/editor_view_model.hpp"
#include "history/gtk/change_summary_presenter.hpp"
#include "history/gtk/timeline_panel.hpp"
#include "history/orphaned_history_model.hpp"
#include "history/workspace_history_model.hpp"
#include "history/gtk/orphaned_history_section.hpp"
#include "shell/app_model.hpp"
#include "shell/viewer_font_size.hpp"

namespace wren::app {

void installAppHistory(AppContext& context) {
  context.app.parts().add(
      OrphanedHistoryModel::create(OrphanedHistoryCalls::of(context.app.core()), context.userInitiated, context.main));
}

void installHistory(WindowContext& window) {
  const std::shared_ptr<EditorViewModel>& document = window.document;
  AppModel& app = window.app;
  WorkerQueue& workers = window.workers;
  MainQueue& main = window.main;
  auto model = VersionHistoryModel::create(document, workers, main);
  // Lives with the window's panel registry, so it hears other windows' restores while hidden.
  auto workspace = WorkspaceHistoryModel::create(document, workers, main, app.workspaceRestored);
  // The panel factory holds the file's model weakly: the window's parts own it, and a factory
  // called after they let go gets an empty box instead of a panel.
  std::weak_ptr<VersionHistoryModel> weak = model;
  Gtk::Window& parent = window.window;
  // The presenter is shared by the factory and by the panels it builds, so a summary sheet does
  // not depend on the panel that asked for it.
  auto summaries = std::make_shared<ChangeSummaryPresenter>(
      parent, ChangeSummaryModel::create(document->session(), main), [&app]() -> std::optional<std::string> {
        // The key is looked up when it is asked for, not at install, so changed preferences count
        // from the next request. With no AiKey part registered there is no key to give.
        AiKey* key = app.parts().find<AiKey>();
        if (!key) return std::nullopt;
        return effectiveApiKey(app.core()->aiProviderPresets(), app.core()->getPreferences().aiConfig, *key);
      });
  window.addPanel({PanelState::ActivePane::timeline, PanelSide::leading, {220, 500, false}, "timelineSidebarWidth",
                   300.0, "win.toggle-history",
                                [weak, workspace, summaries, &parent, &appearance = document->appearance(),
                                 &panels = window.panels, &defaults = app.userDefaults(),
                                 takeEditorText = window.takeEditorText]() -> std::unique_ptr<Gtk::Widget> {
                                  auto model = weak.lock();
                                  if (!model) return std::make_unique<Gtk::Box>();
                                  // The font size is read here, so a changed setting reaches the
                                  // comparison when the panel is next built.
                                  return std::make_unique<TimelinePanel>(
                                      model, workspace, parent, appearance, viewerFontSize(defaults),
                                      [&panels] { panels.setShowingTimeline(false); },
                                      [summaries](const std::string& from, const std::optional<std::string>& to) {
                                        summaries->summarise(from, to);
                                      },
                                      takeEditorText);
                                }});
  PanelState& panels = window.panels;
  // Only the history panel opens; whatever else is shown stays.
  window.actions.on("win.commit-version", [&panels] {
    if (!panels.showingTimeline()) panels.setShowingTimeline(true);
  });
  // Moving is fine only at this point: `weak` was taken earlier and the factory has its own copy
  // of `workspace`.
  window.parts.add(std::move(model));
  window.parts.add(std::move(workspace));
  if (auto orphaned = app.parts().share<OrphanedHistoryModel>()) {
    window.settings.addGeneralSection([orphaned](const SettingsHost&) { return orphanedHistorySettings(orphaned); });
  }
}

}  // namespace wren::app

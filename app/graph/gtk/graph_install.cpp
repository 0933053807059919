/*
 * Gives one window its graph: a data model that follows the window's editor model, and a leading
 * side panel whose widget is built by a factory when asked for.
 */
#include "graph/gtk/graph_install.hpp"

#include "graph/gtk/graph_panel.hpp"
#include "shell/window_layout.hpp"

namespace wren::app {

void installGraph(WindowContext& window) {
  const std::shared_ptr<EditorViewModel>& model = window.document;
  BackgroundServices services{window.scheduler, window.workers, window.main};
  auto data = GraphDataModel::create(services, sessionGraphLoader(model->session()));
  data->follow(*model);
  std::weak_ptr<GraphDataModel> weakData = data;
  std::weak_ptr<EditorViewModel> weakModel = model;
  // Captured by reference below, so the panel state must outlive the factory and the close
  // callback it hands on.
  PanelState& panels = window.panels;
  Scheduler& clock = services.scheduler;
  window.addPanel({PanelState::ActivePane::graph, PanelSide::leading, {220, 500, false}, "knowledgeGraphWidth", 280.0,
                   "win.toggle-graph", [weakData, weakModel, &panels, &clock]() -> std::unique_ptr<Gtk::Widget> {
                                  // Either model may be gone by now; an empty box then stands in,
                                  // so the caller still gets a widget.
                                  auto data = weakData.lock();
                                  auto model = weakModel.lock();
                                  if (!data || !model) return std::make_unique<Gtk::Box>();
                                  return std::make_unique<GraphPanel>(model, data, clock,
                                                                      [&panels] { panels.setShowingGraph(false); });
                                }});
  // The weak reference is taken earlier because this move leaves data empty.
  window.parts.add(std::move(data));
}

}  // namespace wren::app

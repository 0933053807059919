#include "graph/gtk/graph_install.hpp"

#include "graph/gtk/graph_panel.hpp"
#include "shell/window_layout.hpp"

namespace wren::app {

std::shared_ptr<GraphDataModel> installGraph(WindowContext& window, const std::shared_ptr<EditorViewModel>& model,
                                             BackgroundServices services) {
  auto data = GraphDataModel::create(services, sessionGraphLoader(model->session()));
  data->follow(*model);
  std::weak_ptr<GraphDataModel> weakData = data;
  std::weak_ptr<EditorViewModel> weakModel = model;
  PanelState& panels = window.panels;
  Scheduler& clock = services.scheduler;
  window.content.registerPanel({PanelState::ActivePane::graph, kGraphDivider, "knowledgeGraphWidth", 280.0,
                                [weakData, weakModel, &panels, &clock]() -> std::unique_ptr<Gtk::Widget> {
                                  auto data = weakData.lock();
                                  auto model = weakModel.lock();
                                  if (!data || !model) return std::make_unique<Gtk::Box>();
                                  return std::make_unique<GraphPanel>(model, data, clock,
                                                                      [&panels] { panels.setShowingGraph(false); });
                                }});
  window.actions.on("win.toggle-graph", [&panels] { panels.toggle(PanelState::ActivePane::graph); });
  return data;
}

}  // namespace wren::app

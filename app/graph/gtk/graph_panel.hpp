// The knowledge-graph panel: its title with a close button, the toolbar (back, forward, the
// scope switch, recentring), the notice of a graph cut short, and the canvas, for one window.
// Built anew each time the panel is shown; while it exists the window's graph data loads.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "document/editor_view_model.hpp"
#include "graph/graph_data_model.hpp"
#include "graph/graph_panel_feed.hpp"
#include "graph/gtk/graph_canvas.hpp"
#include "support/scheduler.hpp"

namespace wren::app {

inline constexpr char kGraphScopeName[] = "rt.graph.scope";

class GraphPanel : public Gtk::Box {
 public:
  GraphPanel(std::shared_ptr<EditorViewModel> window, std::shared_ptr<GraphDataModel> data, Scheduler& clock,
             std::function<void()> close);
  ~GraphPanel() override;

  GraphPanelModel& model() { return model_; }
  GraphCanvas& canvas() { return *canvas_; }

 private:
  void refreshToolbar();
  void applyTheme();

  std::shared_ptr<EditorViewModel> window_;
  std::shared_ptr<GraphDataModel> data_;
  GraphPanelModel model_;
  GraphPanelFeed feed_;
  Gtk::Button back_, forward_, scope_, recenter_, close_;
  Gtk::Label notice_;
  Gtk::Separator noticeDivider_;
  std::unique_ptr<GraphCanvas> canvas_;
  Glib::RefPtr<Gtk::CssProvider> style_ = Gtk::CssProvider::create();
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app

// Ties a shown graph panel to its window: the panel merges the window's graph data after every
// load, every new text and every change of the window's title; its clicks open notes through the
// window's navigation; the scope switch empties it before the other scope's data loads.
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <string>
#include <vector>

#include "graph/graph_data_model.hpp"
#include "graph/graph_panel_model.hpp"

namespace wren::app {

class EditorViewModel;

// Opening and creating notes in `window`; announcements go to `announce`.
GraphPanelHost windowGraphHost(EditorViewModel& window, std::function<void(const std::string&)> announce);

class GraphPanelFeed {
 public:
  // All three outlive the feed.
  GraphPanelFeed(EditorViewModel& window, GraphDataModel& data, GraphPanelModel& panel);
  ~GraphPanelFeed();
  GraphPanelFeed(const GraphPanelFeed&) = delete;
  GraphPanelFeed& operator=(const GraphPanelFeed&) = delete;

  // The canvas has its first size: the panel starts from the data held now.
  void canvasAppeared(double width, double height);
  void toggleScope();

 private:
  void merge();

  EditorViewModel& window_;
  GraphDataModel& data_;
  GraphPanelModel& panel_;
  std::string seenTitle_;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app

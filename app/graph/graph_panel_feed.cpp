/*
 * Hands the panel the window's whole current graph data on each trigger, with no note of what
 * changed, so the merge itself must work out the difference.
 */
#include "graph/graph_panel_feed.hpp"

#include "document/editor_view_model.hpp"

namespace wren::app {

GraphPanelHost windowGraphHost(EditorViewModel& window, std::function<void(const std::string&)> announce) {
  return {[&window] { return window.documentPath(); }, [&window](const std::string& path) { window.navigate(path); },
          [&window](const std::string& title) { window.createNoteForWikiLink(title); }, std::move(announce)};
}

GraphPanelFeed::GraphPanelFeed(EditorViewModel& window, GraphDataModel& data, GraphPanelModel& panel)
    : window_(window), data_(data), panel_(panel), seenTitle_(window.windowTitle()) {
  connections_.push_back(data_.loaded.connect([this] { merge(); }));
  connections_.push_back(window_.textUpdates.connect([this](const std::string&) { merge(); }));
  connections_.push_back(window_.changed.connect([this] {
    // Other changes of the window that leave the title as it was cause no merge.
    if (window_.windowTitle() == seenTitle_) return;
    seenTitle_ = window_.windowTitle();
    merge();
  }));
}

GraphPanelFeed::~GraphPanelFeed() {
  // The slots capture this and their signals outlive the feed, so a connection left behind would
  // call into a destroyed object.
  for (auto& connection : connections_) connection.disconnect();
}

void GraphPanelFeed::canvasAppeared(double width, double height) {
  panel_.canvasAppeared(width, height, data_.graphData());
}

void GraphPanelFeed::merge() { panel_.mergeGraphData(data_.graphData()); }

void GraphPanelFeed::toggleScope() {
  // With the list emptied first, the next merge carries over no positions from the old scope.
  panel_.clearForScopeSwitch();
  data_.toggleScope();
}

}  // namespace wren::app

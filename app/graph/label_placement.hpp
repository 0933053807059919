// Where each node's title chip goes, below or above its node, so that chips cover each other as
// little as possible: the open note's chip first, then the best-linked notes' chips.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "graph/visual_node.hpp"

namespace wren::app {

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct LabelRequest {
  std::string id;
  std::string title;
  double nodeX = 0;
  double nodeY = 0;
  double radius = 0;
  Size size;
  bool isCurrent = false;
  int linkCount = 0;
  friend bool operator==(const LabelRequest&, const LabelRequest&) = default;
};

struct PlacedLabel {
  std::string id;
  double centreX = 0;
  double centreY = 0;
  Rect rect;
  bool isAbove = false;
  friend bool operator==(const PlacedLabel&, const PlacedLabel&) = default;
};

// Edge ends per node id: a link from a note to itself counts twice.
std::map<std::string, int> linkCounts(const std::vector<wrenfold_core::GraphEdge>& edges);

// One request per node whose chip `measure` can size (none: that node gets no chip), in node list order.
std::vector<LabelRequest> labelRequests(const std::vector<VisualNode>& nodes,
                                        const std::vector<wrenfold_core::GraphEdge>& edges,
                                        const std::function<std::optional<Size>(const VisualNode&)>& measure);

// The summed area by which `candidate`'s rect, grown by `padding` on every side, meets the placed rects.
double overlapArea(const PlacedLabel& candidate, const std::vector<PlacedLabel>& placed, double padding);

// The order chips are placed in, as indices into `requests`: the open note's first, then by more
// links, title and id. It depends on nothing a layout step moves.
std::vector<size_t> labelPlacementOrder(const std::vector<LabelRequest>& requests);

// The chips in placement order; draw them in reverse so the first placed lie on top.
std::vector<PlacedLabel> placeLabels(std::vector<LabelRequest> requests, double canvasWidth, double canvasHeight);
// placeLabels for requests already in placement order (only their places and sizes are read; the
// result keeps their order and ids).
std::vector<PlacedLabel> placeOrderedLabels(std::vector<LabelRequest> ordered, double canvasWidth,
                                            double canvasHeight);
// The chips of `ordered` at their nodes' places now, each on the side (above or below) that
// `sides` chose for it, without weighing the sides again; `sides` has one per request.
std::vector<PlacedLabel> keepLabelSides(const std::vector<LabelRequest>& ordered, const std::vector<bool>& sides,
                                        double canvasWidth, double canvasHeight);

}  // namespace wren::app

// The canvas's view of graph space: its size, the zoom about its centre and the pan applied
// after it. Graph point p shows at (p − c) × zoom + c + pan with c the canvas centre.
#pragma once

#include <algorithm>

namespace wren::app {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

inline constexpr double kMinZoom = 0.4;
inline constexpr double kMaxZoom = 4.0;

struct GraphViewport {
  double width = 300;
  double height = 400;
  double zoom = 1.0;
  Point pan{};

  Point centre() const { return {width / 2, height / 2}; }
  Point screenPoint(Point graph) const {
    const Point c = centre();
    return {(graph.x - c.x) * zoom + c.x + pan.x, (graph.y - c.y) * zoom + c.y + pan.y};
  }
  Point graphPoint(Point view) const {
    const Point c = centre();
    return {(view.x - pan.x - c.x) / zoom + c.x, (view.y - pan.y - c.y) / zoom + c.y};
  }
  bool contains(Point view) const { return view.x >= 0 && view.y >= 0 && view.x <= width && view.y <= height; }
  // Multiplies the zoom by `factor`, kept within the zoom's bounds.
  void zoomBy(double factor) { zoom = std::min(kMaxZoom, std::max(kMinZoom, zoom * factor)); }
};

}  // namespace wren::app

// The knowledge-graph panel without the toolkit: the laid-out nodes and links, the energy of the
// force layout (stepped by the core, cooled and put to sleep here), node drag and background pan,
// pinch zoom, clicks that open notes, keyboard focus with its carry-over across merges, and the
// canvas's size. The widget feeds it frames, pointer and key events, and draws what it holds.
#pragma once

#include <sigc++/sigc++.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graph/graph_keys.hpp"
#include "graph/graph_viewport.hpp"
#include "graph/visual_node.hpp"
#include "support/scheduler.hpp"

namespace wren::app {

// The core's layout calls; tests may wrap them.
struct GraphLayoutEngine {
  std::function<wrenfold_core::MergeResult(const std::vector<wrenfold_core::LayoutNode>& existing,
                                           const wrenfold_core::GraphData& data,
                                           const std::optional<std::string>& currentFilePath, double width,
                                           double height, uint64_t seed)>
      merge;
  // One step on four numbers per node (x, y, vx, vy), links as pairs of node indices and the
  // indices of held nodes.
  std::function<wrenfold_core::MotionStep(const std::vector<double>& motion, const std::vector<uint32_t>& links,
                                          const std::vector<uint32_t>& held,
                                          const wrenfold_core::LayoutParams& params)>
      step;
  std::function<uint64_t()> seed;
};
GraphLayoutEngine coreLayoutEngine();

// What the panel asks of its window.
struct GraphPanelHost {
  std::function<std::optional<std::string>()> currentFilePath;
  std::function<void(const std::string& path)> openNote;
  // A note linked to but not written yet, by its title.
  std::function<void(const std::string& title)> createNote;
  // Said to assistive technology.
  std::function<void(const std::string& text)> announce;
};

// A pointer drag as it stands: where it began, where it is, and the difference (view points).
struct DragValue {
  Point start;
  Point location;
  Point translation;
};

inline constexpr double kAlphaDecay = 0.985;
inline constexpr double kAlphaMin = 0.001;
inline constexpr Millis kDragStaleTimeout{400};
inline constexpr double kHitRadius = 25;
inline constexpr double kClickDistance = 5;
// The layout keeps nodes 15 points inside the top and bottom, so a lower canvas is not stepped.
inline constexpr double kMinSteppedHeight = 30;

class GraphPanelModel {
 public:
  GraphPanelModel(Scheduler& clock, GraphPanelHost host, GraphLayoutEngine engine = coreLayoutEngine());

  // Simulation.
  void mergeGraphData(const wrenfold_core::GraphData& data);
  void canvasAppeared(double width, double height, const wrenfold_core::GraphData& data);
  void canvasResized(double width, double height);
  // One frame; true when the nodes were stepped.
  bool stepSimulation();
  // Whether frames would move anything: nodes on a canvas tall enough, held or not yet cooled.
  bool wantsFrames() const;

  // Pointer.
  void dragChanged(const DragValue& drag);
  void dragEnded(const DragValue& drag);
  void magnifyChanged(double magnification);
  void magnifyEnded();
  // A scroll step: the zoom times `factor`, within the zoom's bounds, about the canvas centre.
  void zoomBy(double factor);
  // The first node in list order within the hit radius of a view point.
  const VisualNode* nodeAt(Point view) const;

  // Keyboard; true when the press was handled.
  bool handleKeyPress(GraphKey key, KeyModifiers modifiers);
  void canvasFocusChanged(bool focused);
  void focusNode(const std::optional<std::string>& id);
  void openNode(const VisualNode& node);

  // The toolbar's scope switch empties the panel (the new scope's data refills it); recentring
  // gathers every node near the centre and wakes the layout.
  void clearForScopeSwitch();
  void recenterNodes();

  const std::vector<VisualNode>& nodes() const { return nodes_; }
  const std::vector<wrenfold_core::GraphEdge>& edges() const { return edges_; }
  // Changes whenever the nodes (their ids, order, titles and kinds) or the links may have
  // changed, to a value no other model has had; layout steps, drags and recentring only move
  // nodes and keep it.
  uint64_t shapeRevision() const { return shapeRevision_; }
  const GraphViewport& viewport() const { return viewport_; }
  const std::optional<std::string>& focusedNodeId() const { return focusedNodeId_; }
  const std::optional<std::string>& draggedNodeId() const { return draggedNodeId_; }
  bool canvasFocused() const { return canvasFocused_; }
  bool isPanning() const { return isPanning_; }
  double alpha() const { return alpha_; }
  // The first node with `id`, or null.
  const VisualNode* node(const std::string& id) const;
  // The canvas's accessible description: the focused note's, else how to use the keys.
  std::string canvasHint() const;

  // After any change of what the canvas shows.
  sigc::signal<void()> changed;

 private:
  bool moveFocus(const GraphKeyBinding& binding);
  // The links as node index pairs, worked out again only when the shape changed.
  const std::vector<uint32_t>& linkIndices();

  Scheduler& clock_;
  GraphPanelHost host_;
  GraphLayoutEngine engine_;
  std::vector<VisualNode> nodes_;
  std::vector<wrenfold_core::GraphEdge> edges_;
  uint64_t shapeRevision_ = 0;
  std::vector<uint32_t> linkIndices_;
  uint64_t linkIndicesRevision_ = ~uint64_t{0};
  std::vector<double> motion_;  // a step's buffer, kept from frame to frame
  std::optional<std::string> draggedNodeId_;
  std::optional<Millis> lastDragActivity_;  // none: the distant past
  std::optional<std::string> focusedNodeId_;
  bool canvasFocused_ = false;
  GraphViewport viewport_;
  bool isPanning_ = false;
  Point panStart_{};
  double lastMagnification_ = 1.0;
  double alpha_ = 1.0;
};

}  // namespace wren::app

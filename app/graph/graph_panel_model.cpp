/*
 * Keeps the force layout's state between frames and turns merges, frames, gestures and keys into
 * changes of it. A merge replaces the nodes and links under a new shape revision; frames then move
 * the nodes while one is held or alpha_, the layout's energy, is at least kAlphaMin. Drags write
 * positions straight into the nodes that the next step reads. Listeners of changed run before the
 * emitting call returns, so the state they read must be complete by then. Node pointers point into
 * nodes_ and do not outlast a merge, which is why nodes are copied before the host is asked to
 * open them.
 */
#include "graph/graph_panel_model.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <random>
#include <set>
#include <string_view>
#include <unordered_map>

#include "graph/node_order.hpp"

namespace wren::app {

namespace core = wrenfold_core;

namespace {

constexpr char kKeyboardHint[] = "Knowledge graph. Use the arrow keys to move between notes and Enter to open one.";
constexpr double kRecentreSpread = 50;
constexpr double kDragAlphaFloor = 0.3;
// Below this movement per node a frame is imperceptible: the layout sleeps.
constexpr double kRestingMovementPerNode = 0.05;

double pointDistance(Point p) { return std::hypot(p.x, p.y); }

// Unique across every model, so a painter never takes one model's shape for another's.
uint64_t newShapeRevision() {
  // The first value handed out is 1, which leaves 0 for a model that has had no merge or clear
  // yet.
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

GraphLayoutEngine coreLayoutEngine() {
  return {[](const std::vector<core::LayoutNode>& existing, const core::GraphData& data,
             const std::optional<std::string>& current, double width, double height, uint64_t seed) {
            return core::graphLayoutMerge(existing, data, current, width, height, seed);
          },
          [](const std::vector<double>& motion, const std::vector<uint32_t>& links, const std::vector<uint32_t>& held,
             const core::LayoutParams& params) { return core::graphLayoutStepMotion(motion, links, held, params); },
          [] {
            std::random_device device;
            // Each call gives an unsigned int, so two draws fill the upper and lower 32 bits of
            // the seed.
            return (static_cast<uint64_t>(device()) << 32) | device();
          }};
}

GraphPanelModel::GraphPanelModel(Scheduler& clock, GraphPanelHost host, GraphLayoutEngine engine)
    : clock_(clock), host_(std::move(host)), engine_(std::move(engine)) {}

void GraphPanelModel::mergeGraphData(const core::GraphData& data) {
  // Taken before nodes_ is replaced: once a focused node is gone, only the old order tells where
  // it stood.
  const auto oldOrder = orderedNodeIds(nodes_);
  const auto current = host_.currentFilePath ? host_.currentFilePath() : std::nullopt;
  auto merged =
      engine_.merge(toLayoutNodes(nodes_), data, current, viewport_.width, viewport_.height, engine_.seed());
  nodes_ = fromLayoutNodes(std::move(merged.nodes));
  edges_ = std::move(merged.edges);
  // Set before focusNode below, which emits changed: a listener that compares revisions must
  // already see the new nodes as a new shape.
  shapeRevision_ = newShapeRevision();
  std::set<std::string> ids;
  for (const auto& n : nodes_) ids.insert(n.id);
  // A focus that stays on the same id skips focusNode, so a merge neither announces that note
  // again nor pans to it.
  if (auto successor = focusSuccessor(focusedNodeId_, oldOrder, ids); successor != focusedNodeId_) focusNode(successor);
  // An empty result leaves the energy as it was, so such a merge does not wake a sleeping layout.
  if (auto next = core::graphLayoutNextAlpha(alpha_, merged.isFirstPopulation, merged.addedNodeCount)) alpha_ = *next;
  changed.emit();
}

void GraphPanelModel::canvasAppeared(double width, double height, const core::GraphData& data) {
  // The size goes in first because the merge passes it to the engine.
  viewport_.width = width;
  viewport_.height = height;
  mergeGraphData(data);
}

void GraphPanelModel::canvasResized(double width, double height) {
  viewport_.width = width;
  viewport_.height = height;
  changed.emit();
}

bool GraphPanelModel::wantsFrames() const {
  // These are the same limits at which stepSimulation refuses to work. If the two differed, a
  // caller that asks for frames while this is true could keep running with nothing moving.
  if (nodes_.empty() || viewport_.width <= 0 || viewport_.height < kMinSteppedHeight) return false;
  return draggedNodeId_ || alpha_ >= kAlphaMin;
}

bool GraphPanelModel::stepSimulation() {
  if (nodes_.empty()) return false;
  // A held node is let go after more than 400 ms without a drag event, so a drag whose end never
  // arrives cannot keep frames running. With no activity recorded, half of the minimum stands in
  // for the distant past: subtracting the full minimum from the present would overflow.
  if (draggedNodeId_ && clock_.now() - lastDragActivity_.value_or(Millis::min() / 2) > kDragStaleTimeout) {
    draggedNodeId_.reset();
  }
  if (draggedNodeId_) {
    // While a node is held the energy is raised to at least 0.3 and not cooled, so the other nodes
    // keep responding even if the layout was asleep.
    alpha_ = std::max(kDragAlphaFloor, alpha_);
  } else if (alpha_ < kAlphaMin) {
    return false;
  }
  // A canvas not yet laid out, or too low for the layout's margins, is left as it is.
  if (viewport_.width <= 0 || viewport_.height < kMinSteppedHeight) return false;
  const auto params = core::graphLayoutDefaultParams(viewport_.width, viewport_.height, alpha_, draggedNodeId_);
  // Only where the nodes are and how fast they move crosses to the core; ids and titles stay here.
  motion_.resize(4 * nodes_.size());
  std::vector<uint32_t> held;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const VisualNode& n = nodes_[i];
    // Node i fills places 4i to 4i + 3, so node 2 has its x at 8 and its vy at 11. The read-back
    // below relies on the same arrangement.
    std::copy_n(std::array{n.x, n.y, n.vx, n.vy}.begin(), 4, motion_.begin() + static_cast<ptrdiff_t>(4 * i));
    if (draggedNodeId_ && n.id == *draggedNodeId_) held.push_back(static_cast<uint32_t>(i));
  }
  auto result = engine_.step(motion_, linkIndices(), held, params);
  motion_ = std::move(result.motion);
  // The second bound stops at the last full group of four: if the engine returns fewer numbers,
  // the remaining nodes keep their old place and speed.
  for (size_t i = 0; i < nodes_.size() && 4 * i + 3 < motion_.size(); ++i) {
    VisualNode& n = nodes_[i];
    n.x = motion_[4 * i];
    n.y = motion_[4 * i + 1];
    n.vx = motion_[4 * i + 2];
    n.vy = motion_[4 * i + 3];
  }
  if (!draggedNodeId_) {
    // Starting from 1.0, cooling alone takes about 458 steps to fall below kAlphaMin.
    alpha_ *= kAlphaDecay;
    // Sleep can come sooner: with 200 nodes, a total movement under 10 sets the energy to 0, which
    // makes wantsFrames false until something raises it again.
    if (result.totalMovement < kRestingMovementPerNode * static_cast<double>(nodes_.size())) alpha_ = 0;
  }
  changed.emit();
  return true;
}

const std::vector<uint32_t>& GraphPanelModel::linkIndices() {
  // The cached revision starts with all bits set and the shape revision at 0, so the first call
  // does not mistake the empty cache for a current one.
  if (linkIndicesRevision_ == shapeRevision_) return linkIndices_;
  // A later node of one id takes that id's links.
  std::unordered_map<std::string_view, uint32_t> indexOf;
  indexOf.reserve(nodes_.size());
  for (size_t i = 0; i < nodes_.size(); ++i) indexOf[nodes_[i].id] = static_cast<uint32_t>(i);
  linkIndices_.clear();
  for (const auto& edge : edges_) {
    const auto source = indexOf.find(edge.source), target = indexOf.find(edge.target);
    // A link with a missing end is dropped whole, which keeps the list in pairs.
    if (source == indexOf.end() || target == indexOf.end()) continue;
    linkIndices_.push_back(source->second);
    linkIndices_.push_back(target->second);
  }
  linkIndicesRevision_ = shapeRevision_;
  return linkIndices_;
}

const VisualNode* GraphPanelModel::node(const std::string& id) const {
  for (const auto& n : nodes_) {
    if (n.id == id) return &n;
  }
  return nullptr;
}

const VisualNode* GraphPanelModel::nodeAt(Point view) const {
  for (const auto& n : nodes_) {
    const Point shown = viewport_.screenPoint({n.x, n.y});
    // The distance is taken after zoom and pan, so the target stays 25 view points wide around the
    // node at any zoom. At zoom 0.4 that covers 62.5 units of graph space.
    if (pointDistance({view.x - shown.x, view.y - shown.y}) < kHitRadius) return &n;
  }
  return nullptr;
}

void GraphPanelModel::dragChanged(const DragValue& drag) {
  lastDragActivity_ = clock_.now();
  // Node or background is chosen by where the drag began, and later calls keep that choice until
  // dragEnded, or the stale timeout for a node, clears it.
  if (!draggedNodeId_ && !isPanning_) {
    if (const VisualNode* hit = nodeAt(drag.start)) {
      draggedNodeId_ = hit->id;
    } else {
      isPanning_ = true;
      panStart_ = viewport_.pan;
    }
  }
  if (draggedNodeId_) {
    for (auto& n : nodes_) {
      if (n.id != *draggedNodeId_) continue;
      const Point at = viewport_.graphPoint(drag.location);
      n.x = at.x;
      n.y = at.y;
      // Without this, the speed from earlier steps would still be in the motion handed to the next
      // one.
      n.vx = n.vy = 0;
      changed.emit();
      return;
    }
  }
  if (isPanning_) {
    // The translation counts from the start of the drag, so it is added to the pan saved then.
    // From a pan of 10, translations of 3 and then 5 give 13 and 15; adding to the current pan
    // would give 18.
    viewport_.pan = {panStart_.x + drag.translation.x, panStart_.y + drag.translation.y};
    changed.emit();
  }
}

void GraphPanelModel::dragEnded(const DragValue& drag) {
  // A movement shorter than 5 view points counts as a click, and the node is looked up where the
  // press began.
  if (pointDistance(drag.translation) < kClickDistance) {
    if (const VisualNode* hit = nodeAt(drag.start)) {
      const VisualNode opened = *hit;  // opening may merge new data into the list
      draggedNodeId_.reset();
      isPanning_ = false;
      openNode(opened);
      return;
    }
  }
  draggedNodeId_.reset();
  isPanning_ = false;
}

void GraphPanelModel::magnifyChanged(double magnification) {
  if (magnification <= 0 || lastMagnification_ <= 0) return;
  // The gesture reports its scale since it began, so only the ratio to the last report is applied.
  // Reports of 1.2 and then 1.5 zoom by 1.2 and 1.25, together 1.5.
  viewport_.zoomBy(magnification / lastMagnification_);
  lastMagnification_ = magnification;
  changed.emit();
}

// The next pinch counts from 1 again; a leftover value would make its first report jump.
void GraphPanelModel::magnifyEnded() { lastMagnification_ = 1.0; }

void GraphPanelModel::zoomBy(double factor) {
  viewport_.zoomBy(factor);
  changed.emit();
}

void GraphPanelModel::openNode(const VisualNode& node) {
  if (!node.exists) {
    if (host_.createNote) host_.createNote(node.title);
  } else if (node.path) {
    if (host_.openNote) host_.openNote(*node.path);
  }
}

bool GraphPanelModel::handleKeyPress(GraphKey key, KeyModifiers modifiers) {
  const auto binding = graphKeyBinding(key, modifiers);
  if (!binding) return false;
  switch (binding->action) {
    case GraphKeyAction::open: {
      const VisualNode* focused = focusedNodeId_ ? node(*focusedNodeId_) : nullptr;
      if (!focused) return false;
      // The copy keeps the node alive if opening the note merges new data and replaces the list.
      openNode(VisualNode(*focused));
      return true;
    }
    case GraphKeyAction::clearFocus:
      if (!focusedNodeId_) return false;
      focusedNodeId_.reset();
      changed.emit();
      return true;
    default: return moveFocus(*binding);
  }
}

bool GraphPanelModel::moveFocus(const GraphKeyBinding& binding) {
  // At either end of the order, or with no nodes, an arrow key is still reported as handled though
  // the focus stays. Other kinds of move return false there, which leaves the key to the caller.
  const bool keepKey = binding.kind == MoveKind::arrow;
  const auto ids = orderedNodeIds(nodes_);
  if (ids.empty()) return keepKey;
  std::string target;
  // No focus and a focused id that is no longer listed both give the end, so next starts at the
  // first note and previous at the last.
  const auto at = focusedNodeId_ ? std::find(ids.begin(), ids.end(), *focusedNodeId_) : ids.end();
  switch (binding.action) {
    case GraphKeyAction::first: target = ids.front(); break;
    case GraphKeyAction::last: target = ids.back(); break;
    case GraphKeyAction::next:
      if (at == ids.end()) {
        target = ids.front();
      } else if (std::next(at) == ids.end()) {
        return keepKey;
      } else {
        target = *std::next(at);
      }
      break;
    default:  // previous
      if (at == ids.end()) {
        target = ids.back();
      } else if (at == ids.begin()) {
        return keepKey;
      } else {
        target = *std::prev(at);
      }
  }
  focusNode(target);
  return true;
}

void GraphPanelModel::canvasFocusChanged(bool focused) {
  canvasFocused_ = focused;
  // Focus that returns to the canvas keeps the note it had; the first in order is chosen only when
  // there is none.
  if (focused && !focusedNodeId_) {
    const auto ids = orderedNodeIds(nodes_);
    focusNode(ids.empty() ? std::nullopt : std::optional<std::string>(ids.front()));
  }
  changed.emit();
}

void GraphPanelModel::focusNode(const std::optional<std::string>& id) {
  focusedNodeId_ = id;
  if (!id) {
    changed.emit();
    return;
  }
  const VisualNode* focused = node(*id);
  if (!focused) return;
  const Point shown = viewport_.screenPoint({focused->x, focused->y});
  if (!viewport_.contains(shown)) {
    // Pan is added after the zoom, so the shift needs no division by it. On a canvas 300 wide, a
    // node shown at x = 400 changes the pan by -250 and lands at 150.
    viewport_.pan.x += viewport_.width / 2 - shown.x;
    viewport_.pan.y += viewport_.height / 2 - shown.y;
  }
  if (host_.announce) host_.announce(nodeAccessibilityDescription(*focused, edges_));
  changed.emit();
}

std::string GraphPanelModel::canvasHint() const {
  const VisualNode* focused = focusedNodeId_ ? node(*focusedNodeId_) : nullptr;
  return focused ? nodeAccessibilityDescription(*focused, edges_) : kKeyboardHint;
}

void GraphPanelModel::clearForScopeSwitch() {
  // The focused id is kept: until the next merge settles it through focusSuccessor, canvasHint
  // finds no such node and gives the keyboard hint.
  nodes_.clear();
  edges_.clear();
  shapeRevision_ = newShapeRevision();
  viewport_.zoom = 1.0;
  viewport_.pan = {};
  changed.emit();
}

void GraphPanelModel::recenterNodes() {
  std::mt19937_64 random(engine_.seed());
  std::uniform_real_distribution<double> jitter(-kRecentreSpread, kRecentreSpread);
  for (auto& n : nodes_) {
    const double jx = jitter(random), jy = jitter(random);
    n.x = viewport_.width * 0.5 + jx;
    n.y = viewport_.height * 0.5 + jy;
    // The speed points away from the centre in proportion to the offset: a node placed 30 to the
    // right starts with vx = 3, so the cluster begins by spreading.
    n.vx = 0.1 * jx;
    n.vy = 0.1 * jy;
  }
  // Full energy lets stepSimulation run again even if the layout had gone to sleep.
  alpha_ = 1.0;
  viewport_.zoom = 1.0;
  viewport_.pan = {};
  changed.emit();
}

}  // namespace wren::app

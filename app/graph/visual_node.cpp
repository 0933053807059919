/*
 * Converts nodes between the panel's type and the core's, keeping their order. Values are passed
 * by position, so swapping two of the same type, such as x and vx, would still compile.
 */
#include "graph/visual_node.hpp"

namespace wren::app {

std::vector<wrenfold_core::LayoutNode> toLayoutNodes(const std::vector<VisualNode>& nodes) {
  std::vector<wrenfold_core::LayoutNode> layout;
  layout.reserve(nodes.size());
  for (const auto& n : nodes) layout.push_back({n.id, n.title, n.path, n.exists, n.x, n.y, n.vx, n.vy, n.isCurrent});
  return layout;
}

// Taken by value so that the strings can be moved out of the caller's temporary.
std::vector<VisualNode> fromLayoutNodes(std::vector<wrenfold_core::LayoutNode> nodes) {
  std::vector<VisualNode> visual;
  visual.reserve(nodes.size());
  for (auto& n : nodes) {
    visual.push_back({std::move(n.id), std::move(n.title), std::move(n.path), n.exists, n.x, n.y, n.vx, n.vy,
                      n.isCurrent});
  }
  return visual;
}

}  // namespace wren::app

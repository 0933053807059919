// One knowledge-graph node as the panel simulates and draws it: the core's layout node, with an
// equality that ignores what does not change the picture's place (title, path, velocity).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct VisualNode {
  std::string id;
  std::string title;
  std::optional<std::string> path;
  bool exists = false;
  double x = 0;
  double y = 0;
  double vx = 0;
  double vy = 0;
  bool isCurrent = false;

  friend bool operator==(const VisualNode& a, const VisualNode& b) {
    return a.id == b.id && a.x == b.x && a.y == b.y && a.isCurrent == b.isCurrent && a.exists == b.exists;
  }
};

std::vector<wrenfold_core::LayoutNode> toLayoutNodes(const std::vector<VisualNode>& nodes);
std::vector<VisualNode> fromLayoutNodes(std::vector<wrenfold_core::LayoutNode> nodes);

// The drawn radius: the open note stands out.
inline double nodeRadius(const VisualNode& node) { return node.isCurrent ? 7.0 : 5.0; }

}  // namespace wren::app

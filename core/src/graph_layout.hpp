// One step of the knowledge graph's force layout, and the merge of fresh graph data into it.
// Pure functions: the front end owns the frame loop and the cooling of alpha.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graph_data.hpp"

namespace wren::graph_layout {

struct LayoutNode {
  std::string id;
  std::string title;
  std::optional<std::string> path;
  bool exists = false;
  double x = 0.0;
  double y = 0.0;
  double vx = 0.0;  // canvas units per step
  double vy = 0.0;
  bool is_current = false;  // the node is the open document

  bool operator==(const LayoutNode&) const = default;
};

struct LayoutParams {
  double canvas_width = 0.0;
  double canvas_height = 0.0;
  double alpha = 0.0;  // cooling factor applied to every force
  std::optional<std::string> dragged_node_id;  // the pointer owns this node's position
  double repulsion_threshold = 200.0;
  double repulsion_strength = 0.08;
  double edge_length = 130.0;
  double edge_strength = 0.03;
  double center_gravity = 0.003;
  double friction = 0.82;
  double max_speed = 40.0;

  bool operator==(const LayoutParams&) const = default;
};

struct StepResult {
  std::vector<LayoutNode> nodes;
  double total_movement = 0.0;  // sum of |vx| + |vy| over the integrated nodes
};

// A step on bare numbers: four per node (x, y, vx, vy), in the graph's node order.
struct MotionStep {
  std::vector<double> motion;
  double total_movement = 0.0;
};

struct MergeResult {
  std::vector<LayoutNode> nodes;
  std::vector<graph::GraphEdge> edges;
  uint32_t added_node_count = 0;
  bool is_first_population = false;
};

StepResult graph_layout_step(std::vector<LayoutNode> nodes, const std::vector<graph::GraphEdge>& edges,
                             const LayoutParams& params);

// The same step for a caller that keeps the nodes' ids and titles itself: `motion` holds four
// numbers per node, `links` pairs of node indices (a pair naming no node is skipped), and `held`
// the indices of nodes the pointer owns (params.dragged_node_id is not read). Only numbers cross,
// so a frame does not copy every id and title twice.
MotionStep graph_layout_step_motion(std::vector<double> motion, const std::vector<uint32_t>& links,
                                    const std::vector<uint32_t>& held, const LayoutParams& params);

// Keeps the positions of nodes already laid out and seeds new ones near the centre,
// reproducibly from `seed`. Title, path and existence always come from `new_data`.
MergeResult graph_layout_merge(const std::vector<LayoutNode>& existing, const graph::GraphData& new_data,
                               const std::optional<std::string>& current_file_path, double canvas_width,
                               double canvas_height, uint64_t seed);

LayoutParams graph_layout_default_params(double canvas_width, double canvas_height, double alpha,
                                         std::optional<std::string> dragged_node_id);

// The alpha to use after a merge, or none to leave it as it is.
std::optional<double> graph_layout_next_alpha(double current, bool is_first_population,
                                              uint32_t added_node_count);

}  // namespace wren::graph_layout

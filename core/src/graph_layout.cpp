/*
 * Advances a force-directed layout by one step and folds fresh graph data into an existing layout.
 * Both step functions reduce their input to nodes, index pairs and free flags, then hand over to
 * one shared routine that gathers all forces into the velocities before it moves any node. The
 * merge carries over nodes matched by id and scatters new ones; its count of added nodes and
 * first-population flag are what the alpha function at the end takes to decide on reheating.
 */
#include "graph_layout.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graph_repulsion.hpp"

namespace wren::graph_layout {
namespace {

// Offset from a to b, with the distance padded by one so coincident nodes never divide by zero.
struct Separation {
  double dx;
  double dy;
  double d;
};

// For an offset of (3, 4), `d` is 6 rather than 5, so `dx / d` and `dy / d` give a direction
// slightly shorter than a unit vector, and exactly zero for coincident nodes.
Separation separation(const LayoutNode& a, const LayoutNode& b) {
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  return {dx, dy, std::sqrt(dx * dx + dy * dy) + 1.0};
}

// fmax/fmin rather than std::clamp: a NaN coordinate is pulled back inside, and bounds that
// cross on a tiny canvas leave the value at the upper one instead of being undefined.
double bound(double value, double low, double high) { return std::fmin(std::fmax(value, low), high); }

constexpr double VERTICAL_MARGIN = 15.0;

class Xorshift64 {
 public:
  // A zero state would stay zero through every shift and xor, so a zero seed is replaced.
  explicit Xorshift64(uint64_t seed) : state_(seed == 0 ? 0x9e3779b97f4a7c15ull : seed) {}

  // A number in [0, 1) from the top 53 bits of the state.
  double next_unit() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    // Dropping 11 bits leaves 53, which a double holds exactly, so the result cannot round up to
    // 1.0.
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }

 private:
  uint64_t state_;
};

}  // namespace

namespace {

// Node index pairs of the links whose ends are both in the graph.
using Links = std::vector<std::pair<size_t, size_t>>;

// Moves the free nodes one step; returns their total movement.
double advance(std::vector<LayoutNode>& nodes, const Links& links, const std::vector<char>& is_free,
               const LayoutParams& p) {
  // Repulsion and the two loops after it change velocities only; positions stay put until the last
  // loop, so every force sees the same layout.
  repel(nodes, is_free, p);
  const size_t count = nodes.size();

  for (const auto& [source, target] : links) {
    LayoutNode& a = nodes[source];
    LayoutNode& b = nodes[target];
    auto [dx, dy, d] = separation(a, b);
    // Positive when the link is too long, drawing the ends together, and negative when too short.
    // With the default parameters and alpha 1, d = 230 gives (230 - 130) * 0.03 = 3.
    double f = (d - p.edge_length) * p.edge_strength * p.alpha;
    double fx = f * dx / d;
    double fy = f * dy / d;
    // A held end takes no force itself but still pulls on the other end.
    if (is_free[source]) {
      a.vx += fx;
      a.vy += fy;
    }
    if (is_free[target]) {
      b.vx -= fx;
      b.vy -= fy;
    }
  }

  const double center_x = p.canvas_width / 2.0;
  const double center_y = p.canvas_height / 2.0;
  for (size_t i = 0; i < count; ++i) {
    if (!is_free[i]) continue;
    nodes[i].vx += (center_x - nodes[i].x) * p.center_gravity * p.alpha;
    nodes[i].vy += (center_y - nodes[i].y) * p.center_gravity * p.alpha;
  }

  // A fifth of the width, kept within 15 to 80: a width of 300 gives 60, a width of 1000 gives 80.
  const double margin = std::fmin(std::fmax(0.2 * p.canvas_width, 15.0), 80.0);
  double total_movement = 0.0;
  for (size_t i = 0; i < count; ++i) {
    if (!is_free[i]) continue;
    LayoutNode& n = nodes[i];
    n.vx *= p.friction;
    n.vy *= p.friction;
    double speed = std::sqrt(n.vx * n.vx + n.vy * n.vy);
    // Scaling both components keeps the direction: with a limit of 40, (60, 80) has speed 100 and
    // becomes (24, 32).
    if (speed > p.max_speed) {
      double scale = p.max_speed / speed;
      n.vx *= scale;
      n.vy *= scale;
    }
    n.x += n.vx;
    n.y += n.vy;
    double x = bound(n.x, margin, p.canvas_width - margin);
    // Also true when `n.x` is NaN, so a broken coordinate comes back to the margin with its
    // velocity cleared. At an edge, clearing stops the node from pressing on and keeps that axis
    // out of the movement total.
    if (x != n.x) {
      n.x = x;
      n.vx = 0.0;
    }
    double y = bound(n.y, VERTICAL_MARGIN, p.canvas_height - VERTICAL_MARGIN);
    if (y != n.y) {
      n.y = y;
      n.vy = 0.0;
    }
    total_movement += std::fabs(n.vx) + std::fabs(n.vy);
  }
  return total_movement;
}

}  // namespace

StepResult graph_layout_step(std::vector<LayoutNode> nodes, const std::vector<graph::GraphEdge>& edges,
                             const LayoutParams& p) {
  // The keys view the ids inside `nodes`, so the vector must not be resized or moved away until
  // the lookups are done. Of duplicate ids, the last index wins.
  std::unordered_map<std::string_view, size_t> index_of;
  index_of.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) index_of[nodes[i].id] = i;

  std::vector<char> is_free(nodes.size(), 1);
  if (p.dragged_node_id) {
    for (size_t i = 0; i < nodes.size(); ++i) is_free[i] = nodes[i].id != *p.dragged_node_id;
  }

  Links links;
  links.reserve(edges.size());
  for (const auto& edge : edges) {
    auto source = index_of.find(edge.source);
    auto target = index_of.find(edge.target);
    if (source != index_of.end() && target != index_of.end()) links.emplace_back(source->second, target->second);
  }
  const double total_movement = advance(nodes, links, is_free, p);
  return {std::move(nodes), total_movement};
}

MotionStep graph_layout_step_motion(std::vector<double> motion, const std::vector<uint32_t>& links,
                                    const std::vector<uint32_t>& held, const LayoutParams& p) {
  // Numbers left over after the last full group of four are returned unchanged.
  const size_t count = motion.size() / 4;
  // Kept from step to step: a frame fills the same nodes again rather than allocating them.
  thread_local std::vector<LayoutNode> nodes;
  thread_local Links pairs;
  thread_local std::vector<char> is_free;
  nodes.resize(count);
  for (size_t i = 0; i < count; ++i) {
    nodes[i].x = motion[4 * i];
    nodes[i].y = motion[4 * i + 1];
    nodes[i].vx = motion[4 * i + 2];
    nodes[i].vy = motion[4 * i + 3];
  }
  // The flags outlive the call, so each one is reset before this step's held nodes are marked.
  is_free.assign(count, 1);
  for (uint32_t i : held) {
    if (i < count) is_free[i] = 0;
  }
  pairs.clear();
  for (size_t k = 0; k + 1 < links.size(); k += 2) {
    if (links[k] < count && links[k + 1] < count) pairs.emplace_back(links[k], links[k + 1]);
  }
  const double total_movement = advance(nodes, pairs, is_free, p);
  for (size_t i = 0; i < count; ++i) {
    motion[4 * i] = nodes[i].x;
    motion[4 * i + 1] = nodes[i].y;
    motion[4 * i + 2] = nodes[i].vx;
    motion[4 * i + 3] = nodes[i].vy;
  }
  return {std::move(motion), total_movement};
}

MergeResult graph_layout_merge(const std::vector<LayoutNode>& existing, const graph::GraphData& new_data,
                               const std::optional<std::string>& current_file_path, double canvas_width,
                               double canvas_height, uint64_t seed) {
  std::unordered_map<std::string_view, const LayoutNode*> laid_out;
  laid_out.reserve(existing.size());
  for (const auto& node : existing) laid_out[node.id] = &node;

  MergeResult result;
  // Read before the loop below, which erases entries as it matches them.
  result.is_first_population = laid_out.empty();
  Xorshift64 random(seed);
  // Ten nodes give 49; from 200 nodes on it stays at 220. Offsets fill a square reaching this far
  // each way, not a circle.
  const double radius = std::fmin(0.9 * static_cast<double>(new_data.nodes.size()) + 40.0, 220.0);
  const double center_x = canvas_width / 2.0;
  const double center_y = canvas_height / 2.0;

  result.nodes.reserve(new_data.nodes.size());
  for (const auto& fresh : new_data.nodes) {
    const bool is_current = fresh.path && current_file_path && *fresh.path == *current_file_path;
    auto found = laid_out.find(fresh.id);
    if (found != laid_out.end()) {
      LayoutNode node = *found->second;
      // Each old node is matched once, so a repeated id in the new data is seeded as a new node
      // instead of landing on the same spot.
      laid_out.erase(found);
      // A renamed or newly created note must not keep its stale label or missing-node look.
      node.title = fresh.title;
      node.path = fresh.path;
      node.exists = fresh.exists;
      // Only a node that has just become current gets a nudge, below or equal to 1 per axis. It
      // uses two draws, which shifts the positions of new nodes seeded after it.
      if (is_current && !node.is_current) {
        double u1 = random.next_unit();
        double u2 = random.next_unit();
        node.vx += 2.0 * u1 - 1.0;
        node.vy += 2.0 * u2 - 1.0;
      }
      node.is_current = is_current;
      result.nodes.push_back(std::move(node));
      continue;
    }
    // Separate statements fix the order of the draws, which reproducible positions depend on.
    double u1 = random.next_unit();
    double u2 = random.next_unit();
    double ox = u1 * 2.0 * radius - radius;
    double oy = u2 * 2.0 * radius - radius;
    LayoutNode node;
    node.id = fresh.id;
    node.title = fresh.title;
    node.path = fresh.path;
    node.exists = fresh.exists;
    node.x = center_x + ox;
    node.y = center_y + oy;
    // New nodes start out moving away from the centre: with radius 100, a draw of 0.75 gives an
    // offset of 50 and a velocity of 5.
    node.vx = 0.1 * ox;
    node.vy = 0.1 * oy;
    node.is_current = is_current;
    result.nodes.push_back(std::move(node));
    ++result.added_node_count;
  }
  // Edges are copied unfiltered; `graph_layout_step` skips those with an end that is not among the
  // nodes.
  result.edges = new_data.edges;
  return result;
}

LayoutParams graph_layout_default_params(double canvas_width, double canvas_height, double alpha,
                                         std::optional<std::string> dragged_node_id) {
  LayoutParams params;
  params.canvas_width = canvas_width;
  params.canvas_height = canvas_height;
  params.alpha = alpha;
  params.dragged_node_id = std::move(dragged_node_id);
  return params;
}

// A merge that only removes or updates nodes leaves alpha alone. Otherwise a first population
// starts at 1, and later additions raise 0.1 to 0.3 but keep 0.7.
std::optional<double> graph_layout_next_alpha(double current, bool is_first_population,
                                              uint32_t added_node_count) {
  if (added_node_count == 0) return std::nullopt;
  if (is_first_population) return 1.0;
  // fmax: a NaN alpha (a broken cool-down) restarts at the floor rather than staying NaN.
  return std::fmax(current, 0.3);
}

}  // namespace wren::graph_layout

#include "graph_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace wren::graph_layout {
namespace {

using graph::GraphData;
using graph::GraphEdge;
using graph::GraphNode;

LayoutNode at(std::string id, double x, double y, double vx = 0.0, double vy = 0.0) {
  LayoutNode node;
  node.id = std::move(id);
  node.title = node.id;
  node.path = node.id;
  node.exists = true;
  node.x = x;
  node.y = y;
  node.vx = vx;
  node.vy = vy;
  return node;
}

// Only the force under test acts: no centring, no friction, no bounds in reach.
LayoutParams isolated() {
  LayoutParams p = graph_layout_default_params(100000.0, 100000.0, 1.0, std::nullopt);
  p.center_gravity = 0.0;
  p.friction = 1.0;
  return p;
}

TEST(GraphLayoutDefaults, FillsTheTunables) {
  LayoutParams p = graph_layout_default_params(640.0, 480.0, 0.5, std::string("n"));
  EXPECT_EQ(p.canvas_width, 640.0);
  EXPECT_EQ(p.canvas_height, 480.0);
  EXPECT_EQ(p.alpha, 0.5);
  EXPECT_EQ(p.dragged_node_id, std::optional<std::string>("n"));
  EXPECT_EQ(p.repulsion_threshold, 200.0);
  EXPECT_EQ(p.repulsion_strength, 0.08);
  EXPECT_EQ(p.edge_length, 130.0);
  EXPECT_EQ(p.edge_strength, 0.03);
  EXPECT_EQ(p.center_gravity, 0.003);
  EXPECT_EQ(p.friction, 0.82);
  EXPECT_EQ(p.max_speed, 40.0);
}

TEST(GraphLayoutStep, Repulsion) {
  // Coincident nodes: d is 1 and f = 199 * 0.08, but dx and dy are 0, so nothing moves.
  auto same = graph_layout_step({at("a", 500, 500), at("b", 500, 500)}, {}, isolated());
  for (const auto& n : same.nodes) {
    EXPECT_EQ(n.x, 500.0);
    EXPECT_EQ(n.vx, 0.0);
    EXPECT_EQ(n.vy, 0.0);
  }
  EXPECT_EQ(same.total_movement, 0.0);

  // 99 apart: d = 100, f = (200 - 100) * 0.08 = 8, pushing each by 8 * 99 / 100.
  LayoutParams half = isolated();
  half.alpha = 0.5;
  auto near = graph_layout_step({at("a", 1000, 1000), at("b", 1099, 1000)}, {}, half);
  EXPECT_DOUBLE_EQ(near.nodes[0].vx, -3.96);
  EXPECT_DOUBLE_EQ(near.nodes[1].vx, 3.96);
  EXPECT_EQ(near.nodes[0].vy, 0.0);
  EXPECT_DOUBLE_EQ(near.nodes[0].x, 1000 - 3.96);
  EXPECT_DOUBLE_EQ(near.total_movement, 7.92);

  auto far = graph_layout_step({at("a", 1000, 1000), at("b", 1300, 1000)}, {}, isolated());
  EXPECT_EQ(far.nodes[0].vx, 0.0);
  EXPECT_EQ(far.nodes[1].vx, 0.0);
}

// Repulsion summed pair by pair, each node's pushes in the order of the other node's index.
std::vector<LayoutNode> repelledPairByPair(std::vector<LayoutNode> nodes, const LayoutParams& p) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (size_t j = i + 1; j < nodes.size(); ++j) {
      LayoutNode &a = nodes[i], &b = nodes[j];
      const double dx = b.x - a.x, dy = b.y - a.y, d = std::sqrt(dx * dx + dy * dy) + 1.0;
      if (!(d < p.repulsion_threshold)) continue;
      const double f = (p.repulsion_threshold - d) * p.repulsion_strength * p.alpha;
      const double fx = f * dx / d, fy = f * dy / d;
      if (a.id != p.dragged_node_id) {
        a.vx -= fx;
        a.vy -= fy;
      }
      if (b.id != p.dragged_node_id) {
        b.vx += fx;
        b.vy += fy;
      }
    }
  }
  return nodes;
}

// Repulsion alone, part way through the cooling, with node n1 held and no speed cap.
LayoutParams repulsionOnly() {
  LayoutParams p = isolated();
  p.max_speed = std::numeric_limits<double>::infinity();
  p.alpha = 0.7;
  p.dragged_node_id = "n1";
  return p;
}

TEST(GraphLayoutStep, RepulsionIsThePairByPairSumToTheLastBit) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> speed(-3, 3);
  int pushed = 0;
  // Crowded, where most pairs are in reach, and spread out, where most are not; one node off
  // the plane in the spread-out ones, in reach of nothing.
  struct Case {
    int count;
    double spread;
  };
  for (const Case c : {Case{2, 500}, {3, 500}, {4, 500}, {57, 500}, {400, 500}, {400, 3000}, {1500, 6000}}) {
    const int count = c.count;
    std::uniform_real_distribution<double> place(40000, 40000 + c.spread);
    std::vector<LayoutNode> nodes;
    for (int i = 0; i < count; ++i) {
      nodes.push_back(at("n" + std::to_string(i), place(random), place(random), speed(random), speed(random)));
    }
    nodes[count - 1].x = nodes[0].x;  // a pair on one spot
    nodes[count - 1].y = nodes[0].y;
    const int off_plane = c.spread > 500 ? count / 2 : -1;
    if (off_plane >= 0) nodes[off_plane].y = std::numeric_limits<double>::quiet_NaN();
    const LayoutParams p = repulsionOnly();
    const auto expected = repelledPairByPair(nodes, p);
    const auto result = graph_layout_step(nodes, {}, p);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(result.nodes[i].vx, expected[i].vx) << count << " nodes, node " << i;
      // The canvas clamp, not the repulsion, stops the off-plane node's vertical motion.
      if (i != off_plane) {
        EXPECT_EQ(result.nodes[i].vy, expected[i].vy) << count << " nodes, node " << i;
      }
      pushed += expected[i].vx != nodes[i].vx;
    }
  }
  EXPECT_GT(pushed, 1800) << "most nodes are in reach of another";
}

// A whole workspace is pushed in fewer digits: every node's push stays within a tiny share of the
// pair-by-pair one, in a crowd where nearly every pair is in reach and in a spread where few are;
// the held node and a node off the plane take none.
TEST(GraphLayoutStep, WorkspaceSizedRepulsionStaysCloseToThePairByPairSum) {
  std::mt19937 random(9);
  struct Case {
    double width, height;
  };
  for (const Case c : {Case{240, 670}, {1200, 900}, {9000, 9000}}) {
    std::uniform_real_distribution<double> across(40000, 40000 + c.width), down(40000, 40000 + c.height);
    std::vector<LayoutNode> nodes;
    for (int i = 0; i < 3000; ++i) nodes.push_back(at("n" + std::to_string(i), across(random), down(random)));
    nodes[7].x = nodes[8].x;  // a pair on one spot
    nodes[7].y = nodes[8].y;
    nodes[20].x = std::numeric_limits<double>::quiet_NaN();
    const LayoutParams p = repulsionOnly();
    const auto expected = repelledPairByPair(nodes, p);
    const auto result = graph_layout_step(nodes, {}, p);
    double largest_error = 0, typical = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (i == 20) continue;
      const double want = std::hypot(expected[i].vx, expected[i].vy);
      typical += want / static_cast<double>(nodes.size());
      largest_error = std::fmax(largest_error, std::hypot(result.nodes[i].vx - expected[i].vx,
                                                          result.nodes[i].vy - expected[i].vy));
    }
    EXPECT_GT(typical, 0.5) << c.width << " x " << c.height;
    EXPECT_LT(largest_error, 1e-4 * typical) << c.width << " x " << c.height;
    EXPECT_EQ(result.nodes[1].vx, 0.0);
    EXPECT_EQ(result.nodes[1].vy, 0.0);
    EXPECT_EQ(result.nodes[20].vx, 0.0);
    EXPECT_EQ(result.nodes[20].vy, 0.0);
  }
}

TEST(GraphLayoutStep, Springs) {
  LayoutParams p = isolated();
  p.repulsion_strength = 0.0;
  // At 129 apart d equals the rest length of 130: no force.
  auto rest = graph_layout_step({at("a", 1000, 1000), at("b", 1129, 1000)}, {{"a", "b"}}, p);
  EXPECT_EQ(rest.nodes[0].vx, 0.0);
  EXPECT_EQ(rest.nodes[1].vx, 0.0);

  // 229 apart: f = (230 - 130) * 0.03 = 3 pulls the ends together by 3 * 229 / 230.
  auto pull = graph_layout_step({at("a", 1000, 1000), at("b", 1000, 1229)},
                                {{"a", "b"}, {"a", "ghost"}, {"ghost", "b"}}, p);
  EXPECT_DOUBLE_EQ(pull.nodes[0].vy, 3.0 * 229 / 230);
  EXPECT_DOUBLE_EQ(pull.nodes[1].vy, -3.0 * 229 / 230);
  EXPECT_EQ(pull.nodes[0].vx, 0.0);

  // Closer than the rest length pushes apart; a later duplicate id is the one edges reach.
  auto push = graph_layout_step({at("a", 1000, 1000), at("b", 1000, 1049), at("b", 1000, 1029)},
                                {{"a", "b"}}, p);
  EXPECT_DOUBLE_EQ(push.nodes[0].vy, (30.0 - 130.0) * 0.03 * 29 / 30);
  EXPECT_EQ(push.nodes[1].vy, 0.0);
  EXPECT_DOUBLE_EQ(push.nodes[2].vy, -(30.0 - 130.0) * 0.03 * 29 / 30);
}

TEST(GraphLayoutStep, CentringFrictionAndSpeedCap) {
  LayoutParams p = graph_layout_default_params(1000.0, 800.0, 1.0, std::nullopt);
  auto centred = graph_layout_step({at("a", 400, 500, 10, 0)}, {}, p);
  // vx = (10 + 100 * 0.003) * 0.82, vy = (-100 * 0.003) * 0.82.
  EXPECT_DOUBLE_EQ(centred.nodes[0].vx, 10.3 * 0.82);
  EXPECT_DOUBLE_EQ(centred.nodes[0].vy, -0.3 * 0.82);
  EXPECT_DOUBLE_EQ(centred.nodes[0].x, 400 + 10.3 * 0.82);
  EXPECT_DOUBLE_EQ(centred.total_movement, 10.6 * 0.82);

  LayoutParams capped = isolated();
  auto fast = graph_layout_step({at("a", 5000, 5000, 60, 80)}, {}, capped);
  EXPECT_DOUBLE_EQ(fast.nodes[0].vx, 24.0);
  EXPECT_DOUBLE_EQ(fast.nodes[0].vy, 32.0);
  EXPECT_DOUBLE_EQ(fast.nodes[0].x, 5024.0);
}

TEST(GraphLayoutStep, DraggedNodeIsLeftToThePointer) {
  LayoutParams p = graph_layout_default_params(1000.0, 800.0, 1.0, std::string("held"));
  auto result = graph_layout_step({at("held", 500, 400, 3, 4), at("other", 550, 400)},
                                  {{"held", "other"}}, p);
  EXPECT_EQ(result.nodes[0].x, 500.0);
  EXPECT_EQ(result.nodes[0].y, 400.0);
  EXPECT_EQ(result.nodes[0].vx, 3.0);
  EXPECT_EQ(result.nodes[0].vy, 4.0);
  EXPECT_GT(result.nodes[1].x, 550.0);  // still pushed away by the held node
  EXPECT_DOUBLE_EQ(result.total_movement, std::fabs(result.nodes[1].vx) + std::fabs(result.nodes[1].vy));
}

// The numbers-only step moves every node exactly as the step on named nodes does, across both
// repulsion paths (a small graph's exact sums, a crowd's single precision), with a held node and
// links that name no node skipped; repeated calls do not carry one graph's state into the next.
TEST(GraphLayoutStepMotion, MovesNodesExactlyAsTheNamedStep) {
  for (const size_t count : {size_t{40}, size_t{2500}, size_t{7}}) {
    SCOPED_TRACE(count);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> place(0, 600), speed(-3, 3);
    std::vector<LayoutNode> nodes;
    std::vector<double> motion;
    for (size_t i = 0; i < count; ++i) {
      nodes.push_back(at("n" + std::to_string(i), place(random), place(random), speed(random), speed(random)));
      motion.insert(motion.end(), {nodes[i].x, nodes[i].y, nodes[i].vx, nodes[i].vy});
    }
    std::vector<GraphEdge> edges{{"n0", "gone"}};
    std::vector<uint32_t> links{0, static_cast<uint32_t>(count)};
    for (size_t i = 0; i < 2 * count; ++i) {
      const auto a = static_cast<uint32_t>(random() % count), b = static_cast<uint32_t>(random() % count);
      edges.push_back({nodes[a].id, nodes[b].id});
      links.insert(links.end(), {a, b});
    }
    LayoutParams p = graph_layout_default_params(800, 600, 0.7, std::string("n3"));
    const auto named = graph_layout_step(nodes, edges, p);
    p.dragged_node_id.reset();
    const auto bare = graph_layout_step_motion(motion, links, {3}, p);
    ASSERT_EQ(bare.motion.size(), 4 * count);
    for (size_t i = 0; i < count; ++i) {
      const LayoutNode& n = named.nodes[i];
      ASSERT_EQ((std::vector<double>(bare.motion.begin() + 4 * i, bare.motion.begin() + 4 * i + 4)),
                (std::vector<double>{n.x, n.y, n.vx, n.vy}))
          << "node " << i;
    }
    EXPECT_EQ(bare.total_movement, named.total_movement);
    EXPECT_EQ(bare.motion[12], motion[12]) << "the held node stays where the pointer put it";
  }
}

TEST(GraphLayoutStep, CanvasBounds) {
  struct Case {
    double width, height, x, y, want_x, want_y;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {1000, 800, 1200, 400, 920, 400},  // margin 80
      {1000, 800, -5, 900, 80, 785},
      {50, 800, 100, 400, 35, 400},      // margin 15
      {50, 800, 2, 400, 15, 400},
      {200, 800, 1, 400, 40, 400},       // margin 0.2 * width
      {20, 800, 10, 400, 5, 400},        // bounds cross: x ends at width - margin
      {1000, 20, 500, 10, 500, 5},       // likewise for y on a canvas lower than 30
      {1000, 800, nan, nan, 80, 15},     // a NaN position is pulled back inside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
    LayoutParams p = graph_layout_default_params(c.width, c.height, 0.0, std::nullopt);
    auto result = graph_layout_step({at("a", c.x, c.y, 0, 0)}, {}, p);
    const auto& n = result.nodes[0];
    EXPECT_DOUBLE_EQ(n.x, c.want_x);
    EXPECT_DOUBLE_EQ(n.y, c.want_y);
    EXPECT_EQ(n.vx, 0.0);
    EXPECT_EQ(n.vy, 0.0);
  }
  // A clamped axis loses its velocity; the other keeps it.
  LayoutParams p = isolated();
  p.canvas_width = 1000;
  p.canvas_height = 800;
  auto result = graph_layout_step({at("a", 915, 400, 10, 2)}, {}, p);
  EXPECT_EQ(result.nodes[0].x, 920.0);
  EXPECT_EQ(result.nodes[0].vx, 0.0);
  EXPECT_EQ(result.nodes[0].vy, 2.0);
  EXPECT_EQ(result.total_movement, 2.0);
}

GraphNode note(std::string id, std::string title = {}) {
  return {id, title.empty() ? id : title, id, true};
}

TEST(GraphLayoutMerge, FirstPopulationIsSeededReproducibly) {
  GraphData data{{note("a"), {"Ghost", "Ghost", std::nullopt, false}}, {{"a", "Ghost"}}, false};
  auto first = graph_layout_merge({}, data, std::string("a"), 1000.0, 800.0, 1);
  EXPECT_TRUE(first.is_first_population);
  EXPECT_EQ(first.added_node_count, 2u);
  EXPECT_EQ(first.edges, data.edges);
  ASSERT_EQ(first.nodes.size(), 2u);
  EXPECT_TRUE(first.nodes[0].is_current);
  EXPECT_FALSE(first.nodes[1].is_current);
  EXPECT_FALSE(first.nodes[1].exists);
  EXPECT_EQ(first.nodes[1].path, std::nullopt);

  // The first four draws of xorshift64 from state 1.
  const double u[] = {5.866995778092132e-11, 0.06250387570981197, 0.6059343925285465, 0.9583275921953511};
  const double r = 0.9 * 2 + 40;
  for (int i = 0; i < 2; ++i) {
    double ox = u[2 * i] * 2 * r - r;
    double oy = u[2 * i + 1] * 2 * r - r;
    EXPECT_DOUBLE_EQ(first.nodes[i].x, 500 + ox);
    EXPECT_DOUBLE_EQ(first.nodes[i].y, 400 + oy);
    EXPECT_DOUBLE_EQ(first.nodes[i].vx, 0.1 * ox);
    EXPECT_DOUBLE_EQ(first.nodes[i].vy, 0.1 * oy);
  }

  auto again = graph_layout_merge({}, data, std::string("a"), 1000.0, 800.0, 1);
  EXPECT_EQ(again.nodes, first.nodes);
  auto other = graph_layout_merge({}, data, std::string("a"), 1000.0, 800.0, 2);
  EXPECT_NE(other.nodes[0].x, first.nodes[0].x);

  // Seed 0 starts from the fixed value rather than a generator stuck at zero.
  auto zero = graph_layout_merge({}, data, std::nullopt, 1000.0, 800.0, 0);
  auto fixed = graph_layout_merge({}, data, std::nullopt, 1000.0, 800.0, 0x9e3779b97f4a7c15ull);
  EXPECT_EQ(zero.nodes, fixed.nodes);
  EXPECT_DOUBLE_EQ(zero.nodes[0].x, 500 + 0.8597941207808165 * 2 * r - r);
  EXPECT_DOUBLE_EQ(zero.nodes[0].y, 400 + 0.39430133835633674 * 2 * r - r);
}

TEST(GraphLayoutMerge, SpreadRadiusIsCapped) {
  GraphData data;
  for (int i = 0; i < 400; ++i) data.nodes.push_back(note("n" + std::to_string(i)));
  auto merged = graph_layout_merge({}, data, std::nullopt, 1000.0, 800.0, 7);
  double widest = 0;
  for (const auto& n : merged.nodes) widest = std::fmax(widest, std::fabs(n.x - 500));
  EXPECT_LE(widest, 220.0);
  EXPECT_GT(widest, 200.0);
}

TEST(GraphLayoutMerge, KeepsLaidOutNodesAndTakesFreshIdentity) {
  LayoutNode kept = at("a", 10, 20, 1, 2);
  kept.title = "Old title";
  LayoutNode gone = at("gone", 30, 40);
  LayoutNode stays_current = at("c", 50, 60, 0.5, 0.5);
  stays_current.is_current = true;
  LayoutNode becomes_current = at("d", 70, 80, 0, 0);

  GraphData data{{note("new"), note("d"), note("c"), {"a", "New title", std::nullopt, false}}, {{"d", "c"}}, false};
  auto merged = graph_layout_merge({kept, gone, stays_current, becomes_current}, data, std::string("d"), 1000.0,
                                   800.0, 42);
  EXPECT_FALSE(merged.is_first_population);
  EXPECT_EQ(merged.added_node_count, 1u);
  ASSERT_EQ(merged.nodes.size(), 4u);
  EXPECT_EQ(merged.nodes[0].id, "new");
  EXPECT_EQ(merged.nodes[1].id, "d");
  EXPECT_EQ(merged.nodes[2].id, "c");
  EXPECT_EQ(merged.nodes[3].id, "a");

  const auto& d = merged.nodes[1];
  EXPECT_TRUE(d.is_current);
  EXPECT_EQ(d.x, 70.0);
  EXPECT_NE(d.vx, 0.0);
  EXPECT_LT(std::fabs(d.vx), 1.0);
  EXPECT_LT(std::fabs(d.vy), 1.0);

  const auto& c = merged.nodes[2];
  EXPECT_FALSE(c.is_current);
  EXPECT_EQ(c.vx, 0.5);

  // Position and velocity stay; title, path and existence follow the new data.
  const auto& a = merged.nodes[3];
  EXPECT_EQ(a.x, 10.0);
  EXPECT_EQ(a.vy, 2.0);
  EXPECT_EQ(a.title, "New title");
  EXPECT_EQ(a.path, std::nullopt);
  EXPECT_FALSE(a.exists);

  // A node that was already current gets no kick.
  auto twice = graph_layout_merge(merged.nodes, data, std::string("d"), 1000.0, 800.0, 42);
  EXPECT_EQ(twice.nodes[1].vx, d.vx);
  EXPECT_EQ(twice.added_node_count, 0u);
}

TEST(GraphLayoutNextAlpha, Rules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(graph_layout_next_alpha(0.1, false, 0), std::nullopt);
  EXPECT_EQ(graph_layout_next_alpha(0.1, true, 0), std::nullopt);
  EXPECT_EQ(graph_layout_next_alpha(0.1, true, 3), std::optional<double>(1.0));
  EXPECT_EQ(graph_layout_next_alpha(0.1, false, 2), std::optional<double>(0.3));
  EXPECT_EQ(graph_layout_next_alpha(0.7, false, 2), std::optional<double>(0.7));
  EXPECT_EQ(graph_layout_next_alpha(nan, false, 1), std::optional<double>(0.3));
  EXPECT_EQ(graph_layout_next_alpha(nan, true, 1), std::optional<double>(1.0));
}

}  // namespace
}  // namespace wren::graph_layout

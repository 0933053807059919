#include "graph_layout.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define WREN_LAYOUT_AVX 1
#endif

namespace wren::graph_layout {
namespace {

// Offset from a to b, with the distance padded by one so coincident nodes never divide by zero.
struct Separation {
  double dx;
  double dy;
  double d;
};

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
  explicit Xorshift64(uint64_t seed) : state_(seed == 0 ? 0x9e3779b97f4a7c15ull : seed) {}

  // A number in [0, 1) from the top 53 bits of the state.
  double next_unit() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }

 private:
  uint64_t state_;
};

// Node i's pushes on nodes j > i: each added to node j's velocity (when j is free) and kept in
// `pushes` for node i's own sum. A pair out of reach pushes +0 (taken away) or -0 (added),
// which leave every value as it was, so no branch depends on the distance.
struct Repulsion {
  const double* xs;
  const double* ys;
  const double* free_masks;  // 1 for a free node, 0 for the held one
  double* vxs;
  double* vys;
  double* pushes_x;
  double* pushes_y;
  double threshold, strength, alpha;
  bool four_at_a_time;  // the processor has AVX

  void push_one(double xi, double yi, size_t j) const {
    const double dx = xs[j] - xi;
    const double dy = ys[j] - yi;
    const double d = std::sqrt(dx * dx + dy * dy) + 1.0;
    const bool in_reach = d < threshold;
    const double f = (threshold - d) * strength * alpha;
    const double fx = f * dx / d;
    const double fy = f * dy / d;
    pushes_x[j] = in_reach ? fx : 0.0;
    pushes_y[j] = in_reach ? fy : 0.0;
    const bool moves = in_reach && free_masks[j] != 0.0;
    vxs[j] += moves ? fx : -0.0;
    vys[j] += moves ? fy : -0.0;
  }

#if defined(WREN_LAYOUT_AVX)
  // Four pairs at a time from j on, with the same operations in the same order as one at a
  // time; returns where it stopped.
  __attribute__((target("avx"))) size_t push_fours(double xi, double yi, size_t j, size_t count) const {
    const __m256d x = _mm256_set1_pd(xi), y = _mm256_set1_pd(yi), reach = _mm256_set1_pd(threshold);
    const __m256d one = _mm256_set1_pd(1.0), by_strength = _mm256_set1_pd(strength), by_alpha = _mm256_set1_pd(alpha);
    const __m256d zero = _mm256_setzero_pd(), negative_zero = _mm256_set1_pd(-0.0);
    for (; j + 4 <= count; j += 4) {
      const __m256d dx = _mm256_sub_pd(_mm256_loadu_pd(xs + j), x);
      const __m256d dy = _mm256_sub_pd(_mm256_loadu_pd(ys + j), y);
      const __m256d d = _mm256_add_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy))), one);
      const __m256d in_reach = _mm256_cmp_pd(d, reach, _CMP_LT_OQ);
      const __m256d f = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(reach, d), by_strength), by_alpha);
      const __m256d fx = _mm256_and_pd(_mm256_div_pd(_mm256_mul_pd(f, dx), d), in_reach);
      const __m256d fy = _mm256_and_pd(_mm256_div_pd(_mm256_mul_pd(f, dy), d), in_reach);
      _mm256_storeu_pd(pushes_x + j, fx);
      _mm256_storeu_pd(pushes_y + j, fy);
      const __m256d moves = _mm256_and_pd(in_reach, _mm256_cmp_pd(_mm256_loadu_pd(free_masks + j), zero, _CMP_NEQ_UQ));
      const __m256d add_x = _mm256_or_pd(_mm256_and_pd(moves, fx), _mm256_andnot_pd(moves, negative_zero));
      const __m256d add_y = _mm256_or_pd(_mm256_and_pd(moves, fy), _mm256_andnot_pd(moves, negative_zero));
      _mm256_storeu_pd(vxs + j, _mm256_add_pd(_mm256_loadu_pd(vxs + j), add_x));
      _mm256_storeu_pd(vys + j, _mm256_add_pd(_mm256_loadu_pd(vys + j), add_y));
    }
    return j;
  }
#endif

  void push_later(size_t i, size_t count) const {
    const double xi = xs[i], yi = ys[i];
    size_t j = i + 1;
#if defined(WREN_LAYOUT_AVX)
    if (four_at_a_time) j = push_fours(xi, yi, j, count);
#endif
#if defined(__SSE2__)
    // Two pairs at a time, with the same operations in the same order as one at a time.
    const __m128d x = _mm_set1_pd(xi), y = _mm_set1_pd(yi), reach = _mm_set1_pd(threshold);
    const __m128d one = _mm_set1_pd(1.0), by_strength = _mm_set1_pd(strength), by_alpha = _mm_set1_pd(alpha);
    const __m128d zero = _mm_setzero_pd(), negative_zero = _mm_set1_pd(-0.0);
    for (; j + 2 <= count; j += 2) {
      const __m128d dx = _mm_sub_pd(_mm_loadu_pd(xs + j), x);
      const __m128d dy = _mm_sub_pd(_mm_loadu_pd(ys + j), y);
      const __m128d d = _mm_add_pd(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy))), one);
      const __m128d in_reach = _mm_cmplt_pd(d, reach);
      const __m128d f = _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(reach, d), by_strength), by_alpha);
      const __m128d fx = _mm_and_pd(_mm_div_pd(_mm_mul_pd(f, dx), d), in_reach);
      const __m128d fy = _mm_and_pd(_mm_div_pd(_mm_mul_pd(f, dy), d), in_reach);
      _mm_storeu_pd(pushes_x + j, fx);
      _mm_storeu_pd(pushes_y + j, fy);
      const __m128d moves = _mm_and_pd(in_reach, _mm_cmpneq_pd(_mm_loadu_pd(free_masks + j), zero));
      const __m128d add_x = _mm_or_pd(_mm_and_pd(moves, fx), _mm_andnot_pd(moves, negative_zero));
      const __m128d add_y = _mm_or_pd(_mm_and_pd(moves, fy), _mm_andnot_pd(moves, negative_zero));
      _mm_storeu_pd(vxs + j, _mm_add_pd(_mm_loadu_pd(vxs + j), add_x));
      _mm_storeu_pd(vys + j, _mm_add_pd(_mm_loadu_pd(vys + j), add_y));
    }
#endif
    for (; j < count; ++j) push_one(xi, yi, j);
  }
};

bool has_avx() {
#if defined(WREN_LAYOUT_AVX)
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
#else
  return false;
#endif
}

// Node i's own sum of its pushes on the later nodes runs one subtraction after another, in order;
// the sums of a few consecutive nodes are independent, so they are taken side by side.
constexpr size_t ROWS_AT_ONCE = 8;

// Repulsion between every pair i < j. Each node takes its pushes in the order of the other
// node's index, exactly as a double loop over i < j adds them: from earlier nodes as their
// turns come, then node i's pushes on the later ones, summed in order. Pushes of the nodes of one
// group land only on later nodes, so the group's own sums can wait until all its pushes are made.
void repel(std::vector<LayoutNode>& nodes, const std::vector<char>& is_free, const LayoutParams& p) {
  const size_t count = nodes.size();
  std::vector<double> xs(count), ys(count), vxs(count), vys(count), free_masks(count);
  std::vector<double> pushes_x(ROWS_AT_ONCE * count), pushes_y(ROWS_AT_ONCE * count);
  for (size_t i = 0; i < count; ++i) {
    xs[i] = nodes[i].x;
    ys[i] = nodes[i].y;
    vxs[i] = nodes[i].vx;
    vys[i] = nodes[i].vy;
    free_masks[i] = is_free[i] ? 1.0 : 0.0;
  }
  for (size_t first = 0; first < count; first += ROWS_AT_ONCE) {
    const size_t rows = std::min(ROWS_AT_ONCE, count - first);
    for (size_t r = 0; r < rows; ++r) {
      const Repulsion repulsion{xs.data(), ys.data(), free_masks.data(), vxs.data(), vys.data(),
                                pushes_x.data() + r * count, pushes_y.data() + r * count, p.repulsion_threshold,
                                p.repulsion_strength, p.alpha, has_avx()};
      repulsion.push_later(first + r, count);
    }
    double vx[ROWS_AT_ONCE], vy[ROWS_AT_ONCE];
    for (size_t r = 0; r < rows; ++r) {
      vx[r] = vxs[first + r];
      vy[r] = vys[first + r];
    }
    // Inside the group each row starts after itself; past it every row takes every node.
    for (size_t j = first + 1; j < first + rows; ++j) {
      for (size_t r = 0; first + r < j; ++r) {
        vx[r] -= pushes_x[r * count + j];
        vy[r] -= pushes_y[r * count + j];
      }
    }
    if (rows == ROWS_AT_ONCE) {
      for (size_t j = first + ROWS_AT_ONCE; j < count; ++j) {
        for (size_t r = 0; r < ROWS_AT_ONCE; ++r) {
          vx[r] -= pushes_x[r * count + j];
          vy[r] -= pushes_y[r * count + j];
        }
      }
    }
    for (size_t r = 0; r < rows; ++r) {
      if (!is_free[first + r]) continue;
      vxs[first + r] = vx[r];
      vys[first + r] = vy[r];
    }
  }
  for (size_t i = 0; i < count; ++i) {
    nodes[i].vx = vxs[i];
    nodes[i].vy = vys[i];
  }
}

}  // namespace

StepResult graph_layout_step(std::vector<LayoutNode> nodes, const std::vector<graph::GraphEdge>& edges,
                             const LayoutParams& p) {
  std::unordered_map<std::string_view, size_t> index_of;
  index_of.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) index_of[nodes[i].id] = i;

  std::vector<char> is_free(nodes.size(), 1);
  if (p.dragged_node_id) {
    for (size_t i = 0; i < nodes.size(); ++i) is_free[i] = nodes[i].id != *p.dragged_node_id;
  }

  repel(nodes, is_free, p);
  const size_t count = nodes.size();

  for (const auto& edge : edges) {
    auto source = index_of.find(edge.source);
    auto target = index_of.find(edge.target);
    if (source == index_of.end() || target == index_of.end()) continue;
    LayoutNode& a = nodes[source->second];
    LayoutNode& b = nodes[target->second];
    auto [dx, dy, d] = separation(a, b);
    double f = (d - p.edge_length) * p.edge_strength * p.alpha;
    double fx = f * dx / d;
    double fy = f * dy / d;
    if (is_free[source->second]) {
      a.vx += fx;
      a.vy += fy;
    }
    if (is_free[target->second]) {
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

  const double margin = std::fmin(std::fmax(0.2 * p.canvas_width, 15.0), 80.0);
  double total_movement = 0.0;
  for (size_t i = 0; i < count; ++i) {
    if (!is_free[i]) continue;
    LayoutNode& n = nodes[i];
    n.vx *= p.friction;
    n.vy *= p.friction;
    double speed = std::sqrt(n.vx * n.vx + n.vy * n.vy);
    if (speed > p.max_speed) {
      double scale = p.max_speed / speed;
      n.vx *= scale;
      n.vy *= scale;
    }
    n.x += n.vx;
    n.y += n.vy;
    double x = bound(n.x, margin, p.canvas_width - margin);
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
  return {std::move(nodes), total_movement};
}

MergeResult graph_layout_merge(const std::vector<LayoutNode>& existing, const graph::GraphData& new_data,
                               const std::optional<std::string>& current_file_path, double canvas_width,
                               double canvas_height, uint64_t seed) {
  std::unordered_map<std::string_view, const LayoutNode*> laid_out;
  laid_out.reserve(existing.size());
  for (const auto& node : existing) laid_out[node.id] = &node;

  MergeResult result;
  result.is_first_population = laid_out.empty();
  Xorshift64 random(seed);
  const double radius = std::fmin(0.9 * static_cast<double>(new_data.nodes.size()) + 40.0, 220.0);
  const double center_x = canvas_width / 2.0;
  const double center_y = canvas_height / 2.0;

  result.nodes.reserve(new_data.nodes.size());
  for (const auto& fresh : new_data.nodes) {
    const bool is_current = fresh.path && current_file_path && *fresh.path == *current_file_path;
    auto found = laid_out.find(fresh.id);
    if (found != laid_out.end()) {
      LayoutNode node = *found->second;
      laid_out.erase(found);
      // A renamed or newly created note must not keep its stale label or missing-node look.
      node.title = fresh.title;
      node.path = fresh.path;
      node.exists = fresh.exists;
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
    node.vx = 0.1 * ox;
    node.vy = 0.1 * oy;
    node.is_current = is_current;
    result.nodes.push_back(std::move(node));
    ++result.added_node_count;
  }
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

std::optional<double> graph_layout_next_alpha(double current, bool is_first_population,
                                              uint32_t added_node_count) {
  if (added_node_count == 0) return std::nullopt;
  if (is_first_population) return 1.0;
  // fmax: a NaN alpha (a broken cool-down) restarts at the floor rather than staying NaN.
  return std::fmax(current, 0.3);
}

}  // namespace wren::graph_layout

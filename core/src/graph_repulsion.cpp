#include "graph_repulsion.hpp"

#include "graph_repulsion_single.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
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

// A group of rows' own sums become their velocities, but for the held node's.
void keep_own_sums(size_t first, size_t rows, const double* vx, const double* vy, const std::vector<char>& is_free,
                   std::vector<double>& vxs, std::vector<double>& vys) {
  for (size_t r = 0; r < rows; ++r) {
    if (!is_free[first + r]) continue;
    vxs[first + r] = vx[r];
    vys[first + r] = vy[r];
  }
}

void take_velocities(std::vector<LayoutNode>& nodes, const std::vector<double>& vxs, const std::vector<double>& vys) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].vx = vxs[i];
    nodes[i].vy = vys[i];
  }
}

// Node i's own sum of its pushes on the later nodes runs one subtraction after another, in order;
// the sums of a few consecutive nodes are independent, so they are taken side by side.
constexpr size_t ROWS_AT_ONCE = 8;

// Repulsion between every pair i < j. Each node takes its pushes in the order of the other
// node's index, exactly as a double loop over i < j adds them: from earlier nodes as their
// turns come, then node i's pushes on the later ones, summed in order. Pushes of the nodes of one
// group land only on later nodes, so the group's own sums can wait until all its pushes are made.
void repel_every_pair(std::vector<LayoutNode>& nodes, const std::vector<char>& is_free, const LayoutParams& p) {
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
    keep_own_sums(first, rows, vx, vy, is_free, vxs, vys);
  }
  take_velocities(nodes, vxs, vys);
}


// Square cells half the reach wide, so a node's partners in reach lie within two cells of its own;
// a wide spread widens the cells so the grid stays small.
constexpr double CELLS_PER_REACH = 2.0;
constexpr double MAX_CELLS_PER_SIDE = 256.0;
// The grid's bookkeeping pays for itself while it leaves out at least this share of the pairs.
constexpr double GRID_PAYS_BELOW = 0.5;
// From this many nodes (a whole workspace, never a local graph) a crowd the grid cannot thin is
// pushed in single precision, eight pairs at a time; below it every pair is summed exactly.
constexpr size_t SINGLE_PRECISION_FROM = 2000;
// A pair costs the single-precision loop about a quarter of what it costs the grid's.
constexpr double GRID_PAYS_BELOW_SINGLE = 0.15;

// The nodes that can be in reach of a node of one cell: those of the cells around it, in index
// order, their coordinates gathered so the pair kernel reads them one after another.
struct Neighbourhood {
  std::vector<uint32_t> ids;
  std::vector<double> xs, ys, free_masks;
};

struct Grid {
  std::vector<Neighbourhood> neighbourhoods;  // one per occupied cell
  std::vector<int32_t> cell_of;               // node -> its cell's neighbourhood; -1 when never in reach
  std::vector<uint32_t> own_position;         // node -> its place in its own cell's neighbourhood
};

// None when the grid would visit `most_pairs` pairs or more.
std::optional<Grid> build_grid(const std::vector<LayoutNode>& nodes, const std::vector<char>& is_free, double threshold,
                               double most_pairs) {
  const size_t count = nodes.size();
  Grid grid;
  grid.cell_of.assign(count, -1);
  grid.own_position.assign(count, 0);
  double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  // A node off the finite plane has a distance of infinity or NaN to every other: never in reach.
  auto finite = [&](size_t i) { return std::isfinite(nodes[i].x) && std::isfinite(nodes[i].y); };
  for (size_t i = 0; i < count; ++i) {
    if (!finite(i)) continue;
    min_x = std::fmin(min_x, nodes[i].x);
    max_x = std::fmax(max_x, nodes[i].x);
    min_y = std::fmin(min_y, nodes[i].y);
    max_y = std::fmax(max_y, nodes[i].y);
  }
  if (min_x > max_x) return std::nullopt;
  const double side = std::fmax(threshold / CELLS_PER_REACH,
                                std::fmax(max_x - min_x, max_y - min_y) / (MAX_CELLS_PER_SIDE - 1.0));
  const int reach = static_cast<int>(std::ceil(threshold / side));
  auto cell = [side](double v, double low, int cells) {
    return std::min(cells - 1, static_cast<int>(std::floor((v - low) / side)));
  };
  const int columns = cell(max_x, min_x, INT32_MAX) + 1, rows = cell(max_y, min_y, INT32_MAX) + 1;

  std::vector<int32_t> slot_of_cell(static_cast<size_t>(columns) * rows, -1);
  std::vector<std::pair<int, int>> cell_at(count);
  for (size_t i = 0; i < count; ++i) {
    if (!finite(i)) continue;
    cell_at[i] = {cell(nodes[i].x, min_x, columns), cell(nodes[i].y, min_y, rows)};
    int32_t& slot = slot_of_cell[static_cast<size_t>(cell_at[i].second) * columns + cell_at[i].first];
    if (slot < 0) {
      slot = static_cast<int32_t>(grid.neighbourhoods.size());
      grid.neighbourhoods.emplace_back();
    }
    grid.cell_of[i] = slot;
  }
  // Each node joins the neighbourhood of every occupied cell around its own.
  auto for_each_neighbourhood_of = [&](size_t j, auto&& visit) {
    const auto [column, row] = cell_at[j];
    for (int y = std::max(0, row - reach); y <= std::min(rows - 1, row + reach); ++y) {
      for (int x = std::max(0, column - reach); x <= std::min(columns - 1, column + reach); ++x) {
        const int32_t slot = slot_of_cell[static_cast<size_t>(y) * columns + x];
        if (slot >= 0) visit(slot);
      }
    }
  };
  std::vector<size_t> sizes(grid.neighbourhoods.size(), 0);
  for (size_t j = 0; j < count; ++j) {
    if (grid.cell_of[j] >= 0) for_each_neighbourhood_of(j, [&](int32_t slot) { ++sizes[slot]; });
  }
  // Cells are near one another both ways, so every pair the grid visits is counted from both ends.
  double pairs = 0;
  for (size_t i = 0; i < count; ++i) {
    if (grid.cell_of[i] >= 0) pairs += 0.5 * static_cast<double>(sizes[grid.cell_of[i]] - 1);
  }
  if (pairs >= most_pairs) return std::nullopt;
  for (size_t slot = 0; slot < sizes.size(); ++slot) {
    Neighbourhood& near = grid.neighbourhoods[slot];
    near.ids.reserve(sizes[slot]);
    near.xs.reserve(sizes[slot]);
    near.ys.reserve(sizes[slot]);
    near.free_masks.reserve(sizes[slot]);
  }
  // Visiting the nodes in index order leaves every neighbourhood in index order.
  for (size_t j = 0; j < count; ++j) {
    if (grid.cell_of[j] < 0) continue;
    for_each_neighbourhood_of(j, [&](int32_t slot) {
      Neighbourhood& near = grid.neighbourhoods[slot];
      if (slot == grid.cell_of[j]) grid.own_position[j] = static_cast<uint32_t>(near.ids.size());
      near.ids.push_back(static_cast<uint32_t>(j));
      near.xs.push_back(nodes[j].x);
      near.ys.push_back(nodes[j].y);
      near.free_masks.push_back(is_free[j] ? 1.0 : 0.0);
    });
  }
  return grid;
}
// Row by row in index order, as the double loop runs: row i's pushes on the later nodes of its
// neighbourhood land on them in order, and its own sum takes them in the same order. As in the
// every-pair loop, a group of rows' own sums wait until the group's pushes are made and then run
// side by side; a shorter row is padded with +0, which taking away leaves every value as it was.
void repel_near_pairs(std::vector<LayoutNode>& nodes, const Grid& grid, const std::vector<char>& is_free,
                      const LayoutParams& p) {
  const size_t count = nodes.size();
  std::vector<double> vxs(count), vys(count);
  for (size_t i = 0; i < count; ++i) {
    vxs[i] = nodes[i].vx;
    vys[i] = nodes[i].vy;
  }
  size_t widest = 0;
  for (const auto& near : grid.neighbourhoods) widest = std::max(widest, near.ids.size());
  std::vector<double> gains_x(widest), gains_y(widest);
  std::vector<double> pushes_x(ROWS_AT_ONCE * widest), pushes_y(ROWS_AT_ONCE * widest);
  for (size_t first = 0; first < count; first += ROWS_AT_ONCE) {
    const size_t rows = std::min(ROWS_AT_ONCE, count - first);
    size_t lengths[ROWS_AT_ONCE] = {};
    size_t longest = 1;
    for (size_t r = 0; r < rows; ++r) {
      const size_t i = first + r;
      if (grid.cell_of[i] < 0) continue;
      const Neighbourhood& near = grid.neighbourhoods[grid.cell_of[i]];
      const size_t own = grid.own_position[i], length = near.ids.size() - own;
      // The kernel adds each gain to -0, which leaves the gain exactly as it is.
      std::fill_n(gains_x.begin(), length, -0.0);
      std::fill_n(gains_y.begin(), length, -0.0);
      const Repulsion repulsion{near.xs.data() + own, near.ys.data() + own, near.free_masks.data() + own,
                                gains_x.data(), gains_y.data(), pushes_x.data() + r * widest,
                                pushes_y.data() + r * widest, p.repulsion_threshold, p.repulsion_strength,
                                p.alpha, has_avx()};
      repulsion.push_later(0, length);
      const uint32_t* later = near.ids.data() + own;
      for (size_t k = 1; k < length; ++k) {
        vxs[later[k]] += gains_x[k];
        vys[later[k]] += gains_y[k];
      }
      lengths[r] = length;
      longest = std::max(longest, length);
    }
    double vx[ROWS_AT_ONCE], vy[ROWS_AT_ONCE];
    for (size_t r = 0; r < rows; ++r) {
      std::fill(pushes_x.begin() + static_cast<ptrdiff_t>(r * widest + std::max<size_t>(lengths[r], 1)),
                pushes_x.begin() + static_cast<ptrdiff_t>(r * widest + longest), 0.0);
      std::fill(pushes_y.begin() + static_cast<ptrdiff_t>(r * widest + std::max<size_t>(lengths[r], 1)),
                pushes_y.begin() + static_cast<ptrdiff_t>(r * widest + longest), 0.0);
      vx[r] = vxs[first + r];
      vy[r] = vys[first + r];
    }
    for (size_t k = 1; k < longest; ++k) {
      for (size_t r = 0; r < rows; ++r) {
        vx[r] -= pushes_x[r * widest + k];
        vy[r] -= pushes_y[r * widest + k];
      }
    }
    keep_own_sums(first, rows, vx, vy, is_free, vxs, vys);
  }
  take_velocities(nodes, vxs, vys);
}

}  // namespace

void repel(std::vector<LayoutNode>& nodes, const std::vector<char>& is_free, const LayoutParams& p) {
  const double threshold = p.repulsion_threshold;
  // A reach of 1 or less leaves every pair out (d is at least 1); an unbounded one takes them all.
  if (!(threshold > 1.0)) return;
  if (std::isfinite(threshold) && nodes.size() > 1) {
    const double every_pair = 0.5 * static_cast<double>(nodes.size()) * static_cast<double>(nodes.size() - 1);
    const bool single = nodes.size() >= SINGLE_PRECISION_FROM;
    const double grid_pays_below = single ? GRID_PAYS_BELOW_SINGLE : GRID_PAYS_BELOW;
    if (const auto grid = build_grid(nodes, is_free, threshold, grid_pays_below * every_pair)) {
      repel_near_pairs(nodes, *grid, is_free, p);
      return;
    }
    if (single) {
      repel_in_single_precision(nodes, is_free, p);
      return;
    }
  }
  repel_every_pair(nodes, is_free, p);
}

}  // namespace wren::graph_layout

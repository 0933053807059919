/*
 * Works out the layout's repulsion in float columns instead of on the nodes themselves. Positions
 * are narrowed into flat arrays as offsets from one finite node, each such node then pushes on the
 * nodes after it, and the float velocity sums are added to the double ones at the end. Where AVX
 * is present, eight partners are handled per step and a one-at-a-time loop takes the rest; both
 * paths use the same formula and must stay in step.
 */
#include "graph_repulsion_single.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define WREN_SINGLE_AVX 1
#endif

namespace wren::graph_layout {
namespace {

struct Rows {
  const float* xs;
  const float* ys;
  const float* free_masks;  // 1 for a free node, 0 for the held one and for one off the plane
  float* vxs;
  float* vys;
  float reach, scale;  // scale: strength times alpha

  // Node i's pushes on nodes j > i, added to theirs; returns its own sum, taken away from it.
  void push_one(float xi, float yi, size_t j, float& sum_x, float& sum_y) const {
    const float dx = xs[j] - xi, dy = ys[j] - yi;
    // The added 1 keeps d at least 1, so two nodes on one spot divide by 1 rather than 0 and get
    // no push, their offset being zero.
    const float d = std::sqrt(dx * dx + dy * dy) + 1.0f;
    if (!(d < reach)) return;
    // With reach 102, scale 0.5 and an offset of (30, 40), d is 51, g is (2 - 1) * 0.5 = 0.5 and
    // the push is (15, 20).
    const float g = (reach / d - 1.0f) * scale;
    vxs[j] += g * dx * free_masks[j];
    vys[j] += g * dy * free_masks[j];
    sum_x += g * dx;
    sum_y += g * dy;
  }

#if defined(WREN_SINGLE_AVX)
  // Only this function is compiled for AVX, so has_avx must be true before it is called. Returns
  // the first index not handled: from j = 3 with count 21 it does 3 to 18 and returns 19.
  __attribute__((target("avx"))) size_t push_eights(float xi, float yi, size_t j, size_t count, float& sum_x,
                                                    float& sum_y) const {
    const __m256 x = _mm256_set1_ps(xi), y = _mm256_set1_ps(yi), limit = _mm256_set1_ps(reach);
    const __m256 one = _mm256_set1_ps(1.0f), by = _mm256_set1_ps(scale);
    __m256 own_x = _mm256_setzero_ps(), own_y = _mm256_setzero_ps();
    for (; j + 8 <= count; j += 8) {
      const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(xs + j), x);
      const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(ys + j), y);
      const __m256 d = _mm256_add_ps(_mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy))), one);
      const __m256 in_reach = _mm256_cmp_ps(d, limit, _CMP_LT_OQ);
      // Lanes out of reach are zeroed, not skipped, so dx there must be finite: 0 times infinity
      // would put NaN into the sums.
      const __m256 g = _mm256_and_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_div_ps(limit, d), one), by), in_reach);
      const __m256 px = _mm256_mul_ps(g, dx), py = _mm256_mul_ps(g, dy);
      const __m256 free_mask = _mm256_loadu_ps(free_masks + j);
      _mm256_storeu_ps(vxs + j, _mm256_add_ps(_mm256_loadu_ps(vxs + j), _mm256_mul_ps(px, free_mask)));
      _mm256_storeu_ps(vys + j, _mm256_add_ps(_mm256_loadu_ps(vys + j), _mm256_mul_ps(py, free_mask)));
      own_x = _mm256_add_ps(own_x, px);
      own_y = _mm256_add_ps(own_y, py);
    }
    alignas(32) float lanes_x[8], lanes_y[8];
    _mm256_store_ps(lanes_x, own_x);
    _mm256_store_ps(lanes_y, own_y);
    for (int k = 0; k < 8; ++k) {
      sum_x += lanes_x[k];
      sum_y += lanes_y[k];
    }
    return j;
  }
#endif
};

}  // namespace

bool has_avx() {
#if defined(WREN_SINGLE_AVX)
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
#else
  return false;
#endif
}

void repel_in_single_precision(std::vector<LayoutNode>& nodes, const std::vector<char>& is_free,
                               const LayoutParams& p) {
  const size_t count = nodes.size();
  // Offsets from one node keep single precision's digits for the distances, wherever the graph lies.
  double origin_x = 0, origin_y = 0;
  for (const auto& n : nodes) {
    if (std::isfinite(n.x) && std::isfinite(n.y)) {
      origin_x = n.x;
      origin_y = n.y;
      break;
    }
  }
  // A node off the finite plane sits far beyond every reach: it neither pushes nor is pushed.
  constexpr float kOffPlane = 1e30f;
  std::vector<float> xs(count), ys(count), free_masks(count), vxs(count, 0.0f), vys(count, 0.0f);
  std::vector<char> on_plane(count);
  for (size_t i = 0; i < count; ++i) {
    on_plane[i] = std::isfinite(nodes[i].x) && std::isfinite(nodes[i].y);
    // An offset near 1e30 overflows when squared, so d is infinite and fails the reach test, yet
    // the offset itself stays finite as push_eights needs.
    xs[i] = on_plane[i] ? static_cast<float>(nodes[i].x - origin_x) : kOffPlane * static_cast<float>(i + 1);
    ys[i] = on_plane[i] ? static_cast<float>(nodes[i].y - origin_y) : kOffPlane;
    free_masks[i] = is_free[i] && on_plane[i] ? 1.0f : 0.0f;
  }
  const Rows rows{xs.data(), ys.data(), free_masks.data(), vxs.data(), vys.data(),
                  static_cast<float>(p.repulsion_threshold),
                  static_cast<float>(p.repulsion_strength * p.alpha)};
  const bool eight_at_a_time = has_avx();
  for (size_t i = 0; i < count; ++i) {
    if (!on_plane[i]) continue;
    float sum_x = 0, sum_y = 0;
    size_t j = i + 1;
#if defined(WREN_SINGLE_AVX)
    if (eight_at_a_time) j = rows.push_eights(xs[i], ys[i], j, count, sum_x, sum_y);
#endif
    for (; j < count; ++j) rows.push_one(xs[i], ys[i], j, sum_x, sum_y);
    // The held node's sum is dropped only here, after its pushes have reached the others.
    vxs[i] -= sum_x * free_masks[i];
    vys[i] -= sum_y * free_masks[i];
  }
  for (size_t i = 0; i < count; ++i) {
    nodes[i].vx += static_cast<double>(vxs[i]);
    nodes[i].vy += static_cast<double>(vys[i]);
  }
}

}  // namespace wren::graph_layout

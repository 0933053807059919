#include "graph/label_placement.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "graph/title_keys.hpp"

namespace wren::app {

namespace {

constexpr double kChipGap = 10;
constexpr double kOverlapPadding = 2;

// Clamped into [low, high] only when that range exists (the chip fits the canvas).
double clampedCentre(double value, double extent, double size) {
  if (extent < size) return value;
  return std::min(extent - size / 2, std::max(size / 2, value));
}

// A candidate without its id, which the chosen one takes once chosen.
PlacedLabel candidate(const LabelRequest& request, double centreX, double centreY, bool above) {
  const Rect rect{centreX - request.size.width / 2, centreY - request.size.height / 2, request.size.width,
                  request.size.height};
  return {{}, centreX, centreY, rect, above};
}

// The chip's place on one side of its node.
PlacedLabel sideCandidate(const LabelRequest& request, bool above, double canvasWidth, double canvasHeight) {
  const double x = clampedCentre(request.nodeX, canvasWidth, request.size.width);
  const double gap = request.radius + kChipGap;
  const double y = clampedCentre(above ? request.nodeY - gap : request.nodeY + gap, canvasHeight, request.size.height);
  return candidate(request, x, y, above);
}

}  // namespace

std::vector<size_t> labelPlacementOrder(const std::vector<LabelRequest>& requests) {
  // Current first, more links, title, id (titles and ids by scalar values once composed).
  std::vector<std::string> titles, ids;
  titles.reserve(requests.size());
  ids.reserve(requests.size());
  for (const auto& r : requests) {
    titles.push_back(canonicalKey(r.title));
    ids.push_back(canonicalKey(r.id));
  }
  std::vector<size_t> order(requests.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const LabelRequest &ra = requests[a], &rb = requests[b];
    if (ra.isCurrent != rb.isCurrent) return ra.isCurrent;
    if (ra.linkCount != rb.linkCount) return ra.linkCount > rb.linkCount;
    if (titles[a] != titles[b]) return titles[a] < titles[b];
    return ids[a] < ids[b];
  });
  return order;
}

std::map<std::string, int> linkCounts(const std::vector<wrenfold_core::GraphEdge>& edges) {
  std::map<std::string, int> counts;
  for (const auto& edge : edges) {
    ++counts[edge.source];
    ++counts[edge.target];
  }
  return counts;
}

std::vector<LabelRequest> labelRequests(const std::vector<VisualNode>& nodes,
                                        const std::vector<wrenfold_core::GraphEdge>& edges,
                                        const std::function<std::optional<Size>(const VisualNode&)>& measure) {
  // Counted by the ids' views, as linkCounts counts them, without copying an id per edge end.
  std::unordered_map<std::string_view, int> counts;
  counts.reserve(nodes.size());
  for (const auto& edge : edges) {
    ++counts[edge.source];
    ++counts[edge.target];
  }
  std::vector<LabelRequest> requests;
  requests.reserve(nodes.size());
  for (const auto& node : nodes) {
    const auto size = measure(node);
    if (!size) continue;
    const auto count = counts.find(std::string_view(node.id));
    requests.push_back({node.id, node.title, node.x, node.y, nodeRadius(node), *size, node.isCurrent,
                        count == counts.end() ? 0 : count->second});
  }
  return requests;
}

namespace {

Rect grownBy(const Rect& r, double padding) {
  return {r.x - padding, r.y - padding, r.width + 2 * padding, r.height + 2 * padding};
}

// The area `grown` and `other` share; nothing when they only touch or do not meet.
double sharedArea(const Rect& grown, const Rect& other) {
  const double w = std::min(grown.x + grown.width, other.x + other.width) - std::max(grown.x, other.x);
  const double h = std::min(grown.y + grown.height, other.y + other.height) - std::max(grown.y, other.y);
  return w > 0 && h > 0 ? w * h : 0;
}

bool isFinite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// The chips placed so far, each filed in the cell of a grid that holds its top-left corner, so a
// candidate is measured only against the chips near it: those whose corner lies at most the
// widest (tallest) chip to the left of (above) it, or inside it. The sum is taken over those in
// placement order, as over all of them, so it is the same number to the last bit: chips farther
// away add nothing.
class PlacedGrid {
 public:
  // `bounds` holds every rect that will be filed or asked about, none wider than `largest`;
  // cells about the size of `cell`.
  PlacedGrid(const Rect& bounds, Size cell, Size largest, size_t chips)
      : bounds_(bounds), reach_{largest.width + 1, largest.height + 1}, areas_(chips), met_(chips / 64 + 1) {
    // Never more cells than a few per chip, however far apart the chips lie.
    const double limit = 4.0 * static_cast<double>(chips) + 64;
    double columns = std::max(1.0, std::ceil(bounds.width / cell.width));
    double rows = std::max(1.0, std::ceil(bounds.height / cell.height));
    if (columns * rows > limit) {
      const double shrink = std::sqrt(columns * rows / limit);
      columns = std::max(1.0, std::floor(columns / shrink));
      rows = std::max(1.0, std::floor(limit / columns));
    }
    columns_ = static_cast<int>(columns);
    rows_ = static_cast<int>(rows);
    cellWidth_ = bounds.width / columns_;
    cellHeight_ = bounds.height / rows_;
    cells_.resize(static_cast<size_t>(columns_) * rows_);
  }

  void add(const Rect& rect, uint32_t index) {
    const size_t column = cellOf(rect.x, bounds_.x, cellWidth_, columns_);
    const size_t row = cellOf(rect.y, bounds_.y, cellHeight_, rows_);
    cells_[row * columns_ + column].push_back({rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, index});
    placed_ = std::max<size_t>(placed_, index + 1);
  }

  // overlapArea of a candidate whose padded rect is `grown`, over every rect added so far. Only
  // the rects that meet it are summed, in placement order: the others would each add zero.
  double overlap(const Rect& grown) {
    const double left = grown.x, top = grown.y, right = grown.x + grown.width, bottom = grown.y + grown.height;
    // A rect meets the candidate only when its left edge lies within the widest rect's width
    // (and a point to spare for rounding) left of the candidate's, or further right but not past
    // its right edge; the same for the top edges.
    const int firstColumn = cellOf(left - reach_.width, bounds_.x, cellWidth_, columns_);
    const int lastColumn = cellOf(right, bounds_.x, cellWidth_, columns_);
    const int firstRow = cellOf(top - reach_.height, bounds_.y, cellHeight_, rows_);
    const int lastRow = cellOf(bottom, bounds_.y, cellHeight_, rows_);
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int column = firstColumn; column <= lastColumn; ++column) {
        // Without a branch on the data: every rect's area is written, and its bit set when it
        // meets the candidate.
        for (const Filed& f : cells_[static_cast<size_t>(row) * columns_ + column]) {
          const double w = std::min(right, f.right) - std::max(left, f.left);
          const double h = std::min(bottom, f.bottom) - std::max(top, f.top);
          areas_[f.index] = w * h;
          met_[f.index / 64] |= static_cast<uint64_t>(w > 0 && h > 0) << (f.index % 64);
        }
      }
    }
    // The bits, read from the lowest up, give the rects met in placement order.
    double area = 0;
    for (size_t word = 0; word * 64 < placed_; ++word) {
      for (uint64_t bits = met_[word]; bits != 0; bits &= bits - 1) area += areas_[word * 64 + std::countr_zero(bits)];
      met_[word] = 0;
    }
    return area;
  }

 private:
  struct Filed {
    double left, top, right, bottom;
    uint32_t index;
  };

  int cellOf(double value, double origin, double size, int count) const {
    const double cell = std::floor((value - origin) / size);
    return static_cast<int>(std::clamp(cell, 0.0, count - 1.0));
  }

  Rect bounds_;
  Size reach_;
  int columns_ = 1;
  int rows_ = 1;
  double cellWidth_ = 1;
  double cellHeight_ = 1;
  std::vector<std::vector<Filed>> cells_;
  size_t placed_ = 0;           // one past the highest index added
  std::vector<double> areas_;   // per index, the area it shares with the candidate asked about
  std::vector<uint64_t> met_;   // per index, a bit: it meets that candidate
};

struct Candidates {
  PlacedLabel below;
  PlacedLabel above;
};

}  // namespace

double overlapArea(const PlacedLabel& candidate, const std::vector<PlacedLabel>& placed, double padding) {
  const Rect grown = grownBy(candidate.rect, padding);
  double area = 0;
  for (const auto& other : placed) area += sharedArea(grown, other.rect);
  return area;
}

std::vector<PlacedLabel> placeLabels(std::vector<LabelRequest> requests, double canvasWidth, double canvasHeight) {
  std::vector<LabelRequest> sorted;
  sorted.reserve(requests.size());
  for (size_t i : labelPlacementOrder(requests)) sorted.push_back(std::move(requests[i]));
  return placeOrderedLabels(std::move(sorted), canvasWidth, canvasHeight);
}

std::vector<PlacedLabel> placeOrderedLabels(std::vector<LabelRequest> sorted, double canvasWidth,
                                            double canvasHeight) {
  std::vector<Candidates> candidates;
  candidates.reserve(sorted.size());
  bool allFinite = true;
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY, widths = 0, heights = 0;
  Size largest;
  for (const auto& request : sorted) {
    candidates.push_back({sideCandidate(request, false, canvasWidth, canvasHeight),
                          sideCandidate(request, true, canvasWidth, canvasHeight)});
    for (const Rect& r : {candidates.back().below.rect, candidates.back().above.rect}) {
      allFinite = allFinite && isFinite(r) && r.width >= 0 && r.height >= 0;
      const Rect g = grownBy(r, kOverlapPadding);
      left = std::min(left, g.x);
      top = std::min(top, g.y);
      right = std::max(right, g.x + g.width);
      bottom = std::max(bottom, g.y + g.height);
    }
    widths += request.size.width;
    heights += request.size.height;
    largest = {std::max(largest.width, request.size.width), std::max(largest.height, request.size.height)};
  }
  std::vector<PlacedLabel> placed;
  placed.reserve(sorted.size());
  allFinite = allFinite && std::isfinite(right - left) && std::isfinite(bottom - top);
  if (!allFinite) {
    // Rects with no place on a grid (never from a laid-out graph): each measured against all.
    for (size_t i = 0; i < sorted.size(); ++i) {
      const Candidates& c = candidates[i];
      const double belowOverlap = sorted[i].isCurrent ? 0 : overlapArea(c.below, placed, kOverlapPadding);
      placed.push_back(belowOverlap != 0 && belowOverlap > overlapArea(c.above, placed, kOverlapPadding) ? c.above : c.below);
      placed.back().id = std::move(sorted[i].id);
    }
    return placed;
  }
  // Cells half as big as the average padded chip: fewer chips to sort out per candidate.
  const double count = std::max<double>(1, static_cast<double>(sorted.size()));
  const Size cell{std::max(1.0, (widths / count + 2 * kOverlapPadding) / 2),
                  std::max(1.0, (heights / count + 2 * kOverlapPadding) / 2)};
  PlacedGrid grid({left, top, std::max(right - left, 1.0), std::max(bottom - top, 1.0)}, cell, largest, sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    const Candidates& c = candidates[i];
    const PlacedLabel* chosen = &c.below;
    if (!sorted[i].isCurrent) {
      const double belowOverlap = grid.overlap(grownBy(c.below.rect, kOverlapPadding));
      if (belowOverlap != 0 && belowOverlap > grid.overlap(grownBy(c.above.rect, kOverlapPadding))) chosen = &c.above;
    }
    placed.push_back(*chosen);
    placed.back().id = std::move(sorted[i].id);
    grid.add(chosen->rect, static_cast<uint32_t>(i));
  }
  return placed;
}

std::vector<PlacedLabel> keepLabelSides(const std::vector<LabelRequest>& ordered, const std::vector<bool>& sides,
                                        double canvasWidth, double canvasHeight) {
  std::vector<PlacedLabel> placed;
  placed.reserve(ordered.size());
  for (size_t i = 0; i < ordered.size(); ++i) {
    placed.push_back(sideCandidate(ordered[i], sides[i], canvasWidth, canvasHeight));
    placed.back().id = ordered[i].id;
  }
  return placed;
}

}  // namespace wren::app

#include "graph/label_placement.hpp"

#include <algorithm>
#include <numeric>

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

PlacedLabel candidate(const LabelRequest& request, double centreX, double centreY, bool above) {
  const Rect rect{centreX - request.size.width / 2, centreY - request.size.height / 2, request.size.width,
                  request.size.height};
  return {request.id, centreX, centreY, rect, above};
}

// Sorted by: current first, more links, title, id (titles and ids by scalar values once composed).
std::vector<LabelRequest> inPlacementOrder(std::vector<LabelRequest> requests) {
  std::vector<std::string> titles, ids;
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
  std::vector<LabelRequest> sorted;
  sorted.reserve(requests.size());
  for (size_t i : order) sorted.push_back(std::move(requests[i]));
  return sorted;
}

}  // namespace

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
  const auto counts = linkCounts(edges);
  std::vector<LabelRequest> requests;
  requests.reserve(nodes.size());
  for (const auto& node : nodes) {
    const auto size = measure(node);
    if (!size) continue;
    const auto count = counts.find(node.id);
    requests.push_back({node.id, node.title, node.x, node.y, nodeRadius(node), *size, node.isCurrent,
                        count == counts.end() ? 0 : count->second});
  }
  return requests;
}

double overlapArea(const PlacedLabel& candidate, const std::vector<PlacedLabel>& placed, double padding) {
  const Rect grown{candidate.rect.x - padding, candidate.rect.y - padding, candidate.rect.width + 2 * padding,
                   candidate.rect.height + 2 * padding};
  double area = 0;
  for (const auto& other : placed) {
    const Rect& r = other.rect;
    const double w = std::min(grown.x + grown.width, r.x + r.width) - std::max(grown.x, r.x);
    const double h = std::min(grown.y + grown.height, r.y + r.height) - std::max(grown.y, r.y);
    if (w > 0 && h > 0) area += w * h;
  }
  return area;
}

std::vector<PlacedLabel> placeLabels(std::vector<LabelRequest> requests, double canvasWidth, double canvasHeight) {
  std::vector<PlacedLabel> placed;
  placed.reserve(requests.size());
  for (const auto& request : inPlacementOrder(std::move(requests))) {
    const double x = clampedCentre(request.nodeX, canvasWidth, request.size.width);
    const double gap = request.radius + kChipGap;
    const PlacedLabel below =
        candidate(request, x, clampedCentre(request.nodeY + gap, canvasHeight, request.size.height), false);
    if (request.isCurrent) {
      placed.push_back(below);
      continue;
    }
    const double belowOverlap = overlapArea(below, placed, kOverlapPadding);
    if (belowOverlap == 0) {
      placed.push_back(below);
      continue;
    }
    const PlacedLabel above =
        candidate(request, x, clampedCentre(request.nodeY - gap, canvasHeight, request.size.height), true);
    placed.push_back(belowOverlap > overlapArea(above, placed, kOverlapPadding) ? above : below);
  }
  return placed;
}

}  // namespace wren::app

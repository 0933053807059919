/*
 * Sorts the graph's nodes into a list of ids, picks the id that focus moves to when the set of
 * nodes changes, and words the spoken descriptions. focusSuccessor searches the order from before
 * the change, so a caller has to keep that list until the new ids are known. Link counts come
 * either from scanning the edges for one node or from a single pass that tallies them by id.
 */
#include "graph/node_order.hpp"

#include <algorithm>
#include <numeric>

#include "graph/title_keys.hpp"

namespace wren::app {

std::vector<std::string> orderedNodeIds(const std::vector<VisualNode>& nodes) {
  // Keys once per node, not once per comparison.
  std::vector<std::string> keys;
  keys.reserve(nodes.size());
  for (const auto& node : nodes) keys.push_back(lowerCanonicalKey(node.title));
  // Positions are sorted instead of nodes, so keys[i] and nodes[i] go on belonging together
  // throughout the sort.
  std::vector<size_t> order(nodes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (keys[a] != keys[b]) return keys[a] < keys[b];
    return nodes[a].id < nodes[b].id;
  });
  std::vector<std::string> ids;
  ids.reserve(nodes.size());
  for (size_t i : order) ids.push_back(nodes[i].id);
  return ids;
}

std::optional<std::string> focusSuccessor(const std::optional<std::string>& focused,
                                          const std::vector<std::string>& oldOrder,
                                          const std::set<std::string>& newIds) {
  if (!focused) return std::nullopt;
  if (newIds.count(*focused)) return focused;
  auto at = std::find(oldOrder.begin(), oldOrder.end(), *focused);
  if (at == oldOrder.end()) return std::nullopt;
  // With the old order a, b, c, d, focus on b and new ids a and d, this skips c and returns d; if
  // only a is left, it returns nothing.
  for (auto next = std::next(at); next != oldOrder.end(); ++next) {
    if (newIds.count(*next)) return *next;
  }
  return std::nullopt;
}

std::string graphAccessibilitySummary(size_t nodeCount, size_t linkCount) {
  return "Knowledge graph: " + std::to_string(nodeCount) + " notes, " + std::to_string(linkCount) + " links";
}

std::string nodeAccessibilityDescription(const VisualNode& node, const std::vector<wrenfold_core::GraphEdge>& edges) {
  const auto links = std::count_if(edges.begin(), edges.end(),
                                   [&](const auto& edge) { return edge.source == node.id || edge.target == node.id; });
  return nodeAccessibilityDescription(node, static_cast<size_t>(links));
}

std::string nodeAccessibilityDescription(const VisualNode& node, size_t links) {
  std::string text = node.title + ", " + std::to_string(links) + (links == 1 ? " link" : " links");
  // The current document is tested first, so a current node that does not exist yet is not
  // announced as uncreated.
  if (node.isCurrent) {
    text += ", current document";
  } else if (!node.exists) {
    text += ", not created yet";
  }
  return text;
}

std::unordered_map<std::string, size_t> spokenLinkCounts(const std::vector<wrenfold_core::GraphEdge>& edges) {
  std::unordered_map<std::string, size_t> counts;
  for (const auto& edge : edges) {
    ++counts[edge.source];
    // Without this test a self-link would add two here, while the count_if above matches that edge
    // once. An id without links gets no entry in the map.
    if (edge.target != edge.source) ++counts[edge.target];
  }
  return counts;
}

}  // namespace wren::app

// The one order of the graph's notes that keyboard moves, accessibility children and the focus
// carried across a merge all follow: by lower-cased title, then by id.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "graph/visual_node.hpp"

namespace wren::app {

// Ids in node order (stable: two nodes with one id keep their list order).
std::vector<std::string> orderedNodeIds(const std::vector<VisualNode>& nodes);
// Where keyboard focus goes when the graph changes: it stays on its node while that is there,
// else passes to the first later id of the old order that still is; it never wraps around.
std::optional<std::string> focusSuccessor(const std::optional<std::string>& focused,
                                          const std::vector<std::string>& oldOrder,
                                          const std::set<std::string>& newIds);

// Spoken texts of the canvas and of one node.
std::string graphAccessibilitySummary(size_t nodeCount, size_t linkCount);
std::string nodeAccessibilityDescription(const VisualNode& node, const std::vector<wrenfold_core::GraphEdge>& edges);
std::string nodeAccessibilityDescription(const VisualNode& node, size_t links);
// Each id's links, a link from a note to itself counted once: the counts of every description at once.
std::unordered_map<std::string, size_t> spokenLinkCounts(const std::vector<wrenfold_core::GraphEdge>& edges);

}  // namespace wren::app

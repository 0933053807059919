// The knowledge graph's data: notes and missing link targets as nodes, wiki links as edges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "graph.hpp"

namespace wren::graph {

struct GraphNode {
  std::string id;     // a note's path; for a missing node, the link target as written
  std::string title;  // the note title; for a missing node, the same text as `id`
  std::optional<std::string> path;  // none for a missing node
  bool exists = false;

  bool operator==(const GraphNode&) const = default;
};

struct GraphEdge {
  std::string source;
  std::string target;

  bool operator==(const GraphEdge&) const = default;
};

struct GraphData {
  std::vector<GraphNode> nodes;
  std::vector<GraphEdge> edges;
  bool truncated = false;  // the walk's file cap left notes out

  bool operator==(const GraphData&) const = default;
};

// Wire numbers: Local = 1, Workspace = 2.
enum class GraphScope : uint8_t { Local = 1, Workspace = 2 };

// The most nodes, and the most links away from the open document, of a local graph.
inline constexpr size_t LOCAL_GRAPH_MAX_NODES = 60;
inline constexpr uint32_t LOCAL_GRAPH_MAX_DEPTH = 2;

using IdSet = std::unordered_set<std::string>;

// Keep, in place and in order, the nodes whose id is in `ids`.
void retain_nodes_in_ids(std::vector<GraphNode>& nodes, const IdSet& ids);
// Keep, in place and in order, the edges whose both ends are in `ids`.
void retain_edges_within_ids(std::vector<GraphEdge>& edges, const IdSet& ids);

// The graph of `folder`'s notes, the open document's text standing in for its file. `Local`
// keeps the document's neighbourhood: breadth-first over links in both directions, at most
// LOCAL_GRAPH_MAX_NODES nodes within LOCAL_GRAPH_MAX_DEPTH links.
GraphData build_graph(const std::string& folder, GraphScope scope,
                      const std::optional<std::string>& document_path, std::string_view text);

// The same from an index already built and its links resolved.
GraphData graph_of(const WorkspaceIndex& index, const ResolvedLinks& resolved, GraphScope scope,
                   const std::optional<std::string>& document_path);

// The local graph of `document`, taken from the workspace's graph.
GraphData local_graph(const GraphData& workspace, const std::string& document);

// A window's graph: the workspace root's when the document lies under it, else the document's
// own folder's; empty for an untitled document.
GraphData build_document_graph(GraphScope scope, const std::optional<std::string>& document_path,
                               std::string_view text, const std::optional<std::string>& workspace_root);

}  // namespace wren::graph

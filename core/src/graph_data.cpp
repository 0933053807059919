#include "graph_data.hpp"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "graph.hpp"
#include "workspace.hpp"

namespace wren::graph {
namespace {

// The text before the last "/": "/" for a file at the top, empty for a bare name; none for
// the root itself or an empty path.
std::optional<std::string> parent_of(const std::string& path) {
  if (path.empty() || path == "/") return std::nullopt;
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return std::string("/");
  return path.substr(0, slash);
}

IdSet local_neighbourhood(const std::string& start, const std::vector<GraphEdge>& edges) {
  std::unordered_map<std::string_view, std::vector<std::string_view>> adjacent;
  for (const auto& edge : edges) {
    adjacent[edge.source].push_back(edge.target);
    adjacent[edge.target].push_back(edge.source);
  }
  IdSet visited{start};
  std::deque<std::pair<std::string_view, uint32_t>> queue{{start, 0}};
  while (!queue.empty()) {
    auto [id, depth] = queue.front();
    queue.pop_front();
    if (depth >= LOCAL_GRAPH_MAX_DEPTH || visited.size() >= LOCAL_GRAPH_MAX_NODES) continue;
    auto found = adjacent.find(id);
    if (found == adjacent.end()) continue;
    for (std::string_view neighbour : found->second) {
      if (visited.size() >= LOCAL_GRAPH_MAX_NODES) break;
      if (visited.emplace(neighbour).second) queue.emplace_back(neighbour, depth + 1);
    }
  }
  return visited;
}

}  // namespace

void retain_nodes_in_ids(std::vector<GraphNode>& nodes, const IdSet& ids) {
  std::erase_if(nodes, [&](const GraphNode& node) { return !ids.contains(node.id); });
}

void retain_edges_within_ids(std::vector<GraphEdge>& edges, const IdSet& ids) {
  std::erase_if(edges, [&](const GraphEdge& edge) {
    return !ids.contains(edge.source) || !ids.contains(edge.target);
  });
}

GraphData build_graph(const std::string& folder, GraphScope scope,
                      const std::optional<std::string>& document_path, std::string_view text) {
  const WorkspaceIndex index = index_workspace(folder, LiveDocument{document_path, text});

  GraphData data;
  data.truncated = index.truncated;
  data.nodes.reserve(index.notes.size());
  for (const auto& note : index.notes) data.nodes.push_back(GraphNode{note.path, note.title, note.path, true});

  IdSet missing;
  for (const auto& note : index.notes) {
    for (const auto& link : note.links) {
      std::string target = strip_markdown_extension(link.target);
      if (auto resolved = resolve_link(target, note.folder, index)) {
        data.edges.push_back(GraphEdge{note.path, std::move(*resolved)});
        continue;
      }
      if (missing.insert(target).second) data.nodes.push_back(GraphNode{target, target, std::nullopt, false});
      data.edges.push_back(GraphEdge{note.path, std::move(target)});
    }
  }

  std::stable_sort(data.nodes.begin(), data.nodes.end(),
                   [](const GraphNode& a, const GraphNode& b) { return a.id < b.id; });
  std::sort(data.edges.begin(), data.edges.end(), [](const GraphEdge& a, const GraphEdge& b) {
    return a.source != b.source ? a.source < b.source : a.target < b.target;
  });
  data.edges.erase(std::unique(data.edges.begin(), data.edges.end()), data.edges.end());

  if (scope == GraphScope::Workspace || !document_path) return data;
  const IdSet keep = local_neighbourhood(*document_path, data.edges);
  retain_nodes_in_ids(data.nodes, keep);
  retain_edges_within_ids(data.edges, keep);
  return data;
}

GraphData build_document_graph(GraphScope scope, const std::optional<std::string>& document_path,
                               std::string_view text, const std::optional<std::string>& workspace_root) {
  if (!document_path) return {};
  std::optional<std::string> folder;
  if (workspace_root && workspace::strip_root(*document_path, *workspace_root)) {
    folder = workspace_root;
  } else {
    folder = parent_of(*document_path);
  }
  if (!folder) return {};
  return build_graph(*folder, scope, document_path, text);
}

}  // namespace wren::graph

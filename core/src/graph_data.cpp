#include "graph_data.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <numeric>
#include <unordered_map>

#include "graph.hpp"
#include "link_refresh.hpp"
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

// Every node, notes numbered by their place in the index and missing targets after them, in
// byte order of their ids; a note comes before a missing target of the same id.
std::vector<uint32_t> nodes_by_id(const WorkspaceIndex& index, const std::vector<std::string>& missing) {
  const auto note_count = static_cast<uint32_t>(index.notes.size());
  auto path_of = [&](uint32_t note) -> const std::string& { return index.notes[note].path; };
  std::vector<uint32_t> notes(note_count);
  std::iota(notes.begin(), notes.end(), 0u);
  // The walk's order is byte order unless a name holds a byte below "/" such as "-" or ".".
  auto by_path = [&](uint32_t a, uint32_t b) { return path_of(a) < path_of(b); };
  if (!std::is_sorted(notes.begin(), notes.end(), by_path)) std::stable_sort(notes.begin(), notes.end(), by_path);
  std::vector<uint32_t> targets(missing.size());
  std::iota(targets.begin(), targets.end(), note_count);
  std::sort(targets.begin(), targets.end(),
            [&](uint32_t a, uint32_t b) { return missing[a - note_count] < missing[b - note_count]; });
  std::vector<uint32_t> order;
  order.reserve(notes.size() + targets.size());
  // On equal ids the merge takes from the notes first.
  std::merge(notes.begin(), notes.end(), targets.begin(), targets.end(), std::back_inserter(order),
             [&](uint32_t a, uint32_t b) {
               const std::string& x = a < note_count ? path_of(a) : missing[a - note_count];
               const std::string& y = b < note_count ? path_of(b) : missing[b - note_count];
               return x < y;
             });
  return order;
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

GraphData graph_of(const WorkspaceIndex& index, const ResolvedLinks& resolved, GraphScope scope,
                   const std::optional<std::string>& document_path) {
  // Nodes are numbered as met: the notes in walk order, then the missing targets in the order
  // their first link is met. Edges are pairs of those numbers until the ids are sorted.
  const auto note_count = static_cast<uint32_t>(index.notes.size());
  std::vector<std::string> missing;
  std::unordered_map<std::string, uint32_t> missing_number;
  std::vector<std::pair<uint32_t, uint32_t>> links;
  for (uint32_t i = 0; i < note_count; ++i) {
    const IndexedFile& note = index.notes[i];
    for (size_t k = 0; k < note.links().size(); ++k) {
      uint32_t to = resolved[i][k];
      if (to == UNRESOLVED) {
        std::string target = strip_markdown_extension(note.links()[k].target);
        auto [slot, added] = missing_number.try_emplace(target, note_count + static_cast<uint32_t>(missing.size()));
        if (added) missing.push_back(std::move(target));
        to = slot->second;
      }
      links.emplace_back(i, to);
    }
  }
  auto id_of = [&](uint32_t node) -> const std::string& {
    return node < note_count ? index.notes[node].path : missing[node - note_count];
  };

  // Sorted by id, notes before missing nodes of the same id; equal ids share a rank, so
  // edges listed by the ranks of their ends are listed by their ids.
  const std::vector<uint32_t> order = nodes_by_id(index, missing);
  std::vector<uint32_t> rank(order.size());
  std::vector<uint32_t> node_of_rank;
  node_of_rank.reserve(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    if (i == 0 || id_of(order[i]) != id_of(order[i - 1])) node_of_rank.push_back(order[i]);
    rank[order[i]] = static_cast<uint32_t>(node_of_rank.size() - 1);
  }

  GraphData data;
  data.truncated = index.truncated;
  data.nodes.reserve(order.size());
  for (uint32_t node : order) {
    if (node < note_count) {
      const IndexedFile& note = index.notes[node];
      data.nodes.push_back(GraphNode{note.path, note.title(), note.path, true});
    } else {
      data.nodes.push_back(GraphNode{id_of(node), id_of(node), std::nullopt, false});
    }
  }
  // Targets grouped by the source's rank, then each group sorted: most notes link a few others.
  std::vector<uint32_t> group_start(node_of_rank.size() + 1, 0);
  for (auto [from, to] : links) ++group_start[rank[from] + 1];
  std::partial_sum(group_start.begin(), group_start.end(), group_start.begin());
  std::vector<uint32_t> targets(links.size());
  std::vector<uint32_t> filled(group_start.begin(), group_start.end() - 1);
  for (auto [from, to] : links) targets[filled[rank[from]]++] = rank[to];
  data.edges.reserve(links.size());
  for (uint32_t from = 0; from < node_of_rank.size(); ++from) {
    auto first = targets.begin() + group_start[from];
    auto last = targets.begin() + group_start[from + 1];
    std::sort(first, last);
    last = std::unique(first, last);
    for (auto to = first; to != last; ++to) {
      data.edges.push_back(GraphEdge{id_of(node_of_rank[from]), id_of(node_of_rank[*to])});
    }
  }

  if (scope == GraphScope::Workspace || !document_path) return data;
  return local_graph(data, *document_path);
}

GraphData local_graph(const GraphData& workspace, const std::string& document) {
  const IdSet keep = local_neighbourhood(document, workspace.edges);
  GraphData local;
  local.truncated = workspace.truncated;
  std::copy_if(workspace.nodes.begin(), workspace.nodes.end(), std::back_inserter(local.nodes),
               [&](const GraphNode& node) { return keep.contains(node.id); });
  std::copy_if(workspace.edges.begin(), workspace.edges.end(), std::back_inserter(local.edges),
               [&](const GraphEdge& edge) { return keep.contains(edge.source) && keep.contains(edge.target); });
  return local;
}

GraphData build_graph(const std::string& folder, GraphScope scope,
                      const std::optional<std::string>& document_path, std::string_view text) {
  const WorkspaceScan scan = refresh_shared(folder, LiveDocument{document_path, text});
  if (scope == GraphScope::Workspace || !document_path) return *scan.graph;
  return local_graph(*scan.graph, *document_path);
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

/*
 * Keeps one shared graph of notes, missing targets and edges current, either by building it whole
 * or by patching it for a single note. A patch turns the note's old and new links into target
 * lists and missing names, stops when these and the title agree, and otherwise edits nodes, use
 * counts and edges in place. It finds its spots by binary search, so nodes must stay sorted by id
 * and edges by source. The counts in missing_uses_ carry over from call to call, so rebuild has to
 * fill them before update_note runs.
 */
#include "workspace_graph.hpp"

#include <algorithm>

#include "copy_on_write.hpp"

namespace wren::graph {
namespace {

// What one note adds to the graph: the ids its edges lead to, sorted and each once, and the
// missing targets its unresolved links name, once per link.
struct NoteLinks {
  std::vector<std::string> targets;
  std::vector<std::string> missing;
};

NoteLinks links_into_graph(const WorkspaceIndex& index, const std::vector<WikiLink>& links,
                           const std::vector<uint32_t>& resolved) {
  NoteLinks out;
  out.targets.reserve(links.size());
  for (size_t k = 0; k < links.size(); ++k) {
    if (resolved[k] != UNRESOLVED) {
      out.targets.push_back(index.notes[resolved[k]].path);
    } else {
      out.missing.push_back(strip_markdown_extension(links[k].target));
      out.targets.push_back(out.missing.back());
    }
  }
  std::sort(out.targets.begin(), out.targets.end());
  // Links to b, a and b leave the targets a, b, while two links to one missing name stay twice in
  // `missing`, because uses are counted per link.
  out.targets.erase(std::unique(out.targets.begin(), out.targets.end()), out.targets.end());
  return out;
}

bool id_less(const GraphNode& node, const std::string& id) { return node.id < id; }

// Nodes are sorted by id, a note before a missing target of the same id.
std::vector<GraphNode>::iterator note_node(std::vector<GraphNode>& nodes, const std::string& path) {
  return std::lower_bound(nodes.begin(), nodes.end(), path, id_less);
}

void add_missing_node(std::vector<GraphNode>& nodes, const std::string& id) {
  // The upper bound puts the new node behind a note of the same id, which note_node relies on to
  // find the note first.
  auto at = std::upper_bound(nodes.begin(), nodes.end(), id,
                             [](const std::string& value, const GraphNode& node) { return value < node.id; });
  nodes.insert(at, GraphNode{id, id, std::nullopt, false});
}

void remove_missing_node(std::vector<GraphNode>& nodes, const std::string& id) {
  for (auto at = std::lower_bound(nodes.begin(), nodes.end(), id, id_less); at != nodes.end() && at->id == id; ++at) {
    // A note may share the id, so the run is searched for the node that does not exist as a file.
    if (!at->exists) {
      nodes.erase(at);
      return;
    }
  }
}

// Edges are sorted by source, then target, so a note's edges are one run.
void replace_edges_from(std::vector<GraphEdge>& edges, const std::string& source, const std::vector<std::string>& targets) {
  // The comparison ignores the target, so the empty one here still finds the whole run, or the
  // place for it when the note has no edges yet.
  auto [first, last] = std::equal_range(edges.begin(), edges.end(), GraphEdge{source, {}},
                                        [](const GraphEdge& a, const GraphEdge& b) { return a.source < b.source; });
  const auto kept = static_cast<size_t>(last - first);
  const size_t common = std::min(kept, targets.size());
  // Old targets a, b, c and new ones a, d give common = 2: a and d are written over the first two
  // edges and the third is erased.
  for (size_t i = 0; i < common; ++i) first[static_cast<std::ptrdiff_t>(i)].target = targets[i];
  auto tail = first + static_cast<std::ptrdiff_t>(common);
  if (kept > common) {
    edges.erase(tail, last);
    return;
  }
  std::vector<GraphEdge> added;
  added.reserve(targets.size() - common);
  for (size_t i = common; i < targets.size(); ++i) added.push_back(GraphEdge{source, targets[i]});
  edges.insert(tail, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

}  // namespace

void WorkspaceGraph::rebuild(const WorkspaceIndex& index, const ResolvedLinks& resolved) {
  data_ = std::make_shared<const GraphData>(graph_of(index, resolved, GraphScope::Workspace, std::nullopt));
  missing_uses_.clear();
  for (size_t i = 0; i < index.notes.size(); ++i) {
    const auto& links = index.notes[i].links();
    for (size_t k = 0; k < links.size(); ++k) {
      // The key must be spelled as links_into_graph spells it, or update_note would look up a
      // count that was never stored.
      if (resolved[i][k] == UNRESOLVED) ++missing_uses_[strip_markdown_extension(links[k].target)];
    }
  }
}

void WorkspaceGraph::update_note(const WorkspaceIndex& index, uint32_t note, const NoteFacts& old_facts,
                                 const std::vector<uint32_t>& old_links, const std::vector<uint32_t>& new_links) {
  const IndexedFile& file = index.notes[note];
  const NoteLinks before = links_into_graph(index, old_facts.links, old_links);
  const NoteLinks after = links_into_graph(index, file.links(), new_links);
  // The missing names are compared too, since a second link to the same missing target changes its
  // count but not the edges.
  if (old_facts.title == file.title() && before.targets == after.targets && before.missing == after.missing) return;

  auto data = editable(data_);
  if (auto node = note_node(data->nodes, file.path); node != data->nodes.end() && node->id == file.path) {
    node->title = file.title();
  }
  // Counts change first, so a target this note still names keeps its node.
  for (const auto& id : after.missing) {
    // A name used once both before and after goes 1, 2, 1. Counting down first would reach 0 and
    // drop a node that is still needed.
    if (missing_uses_[id]++ == 0) add_missing_node(data->nodes, id);
  }
  for (const auto& id : before.missing) {
    // The lookup is not checked for failure: the old facts and links must be the ones last counted
    // here.
    auto uses = missing_uses_.find(id);
    if (--uses->second == 0) {
      missing_uses_.erase(uses);
      remove_missing_node(data->nodes, id);
    }
  }
  replace_edges_from(data->edges, file.path, after.targets);
  data_ = std::move(data);
}

}  // namespace wren::graph

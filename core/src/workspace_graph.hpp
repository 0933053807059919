// The workspace's graph data kept between refreshes: built once for a walk's notes, then changed
// note by note, so a refresh that finds one note changed touches only that note's node, its
// edges and the missing targets only it named.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "graph.hpp"
#include "graph_data.hpp"

namespace wren::graph {

class WorkspaceGraph {
 public:
  // The whole graph of `index`, as graph_of gives it for the workspace.
  void rebuild(const WorkspaceIndex& index, const ResolvedLinks& resolved);

  // Note `note` of `index` (the walk unchanged) had `old_facts` with links resolved as
  // `old_links`; its node and edges now follow `index.notes[note]` and `new_links`.
  void update_note(const WorkspaceIndex& index, uint32_t note, const NoteFacts& old_facts,
                   const std::vector<uint32_t>& old_links, const std::vector<uint32_t>& new_links);

  // The same object while nothing changed, so callers can tell an unchanged graph at once.
  std::shared_ptr<const GraphData> data() const { return data_; }

 private:
  std::shared_ptr<const GraphData> data_;
  // Unresolved links, by the missing target they name: a target's node lives while it is named.
  std::unordered_map<std::string, uint32_t> missing_uses_;
};

}  // namespace wren::graph

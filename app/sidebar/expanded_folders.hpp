// Which folders of the workspace tree are unfolded, keyed by their absolute path, so a rebuilt
// tree (a refresh, another scan) shows the same folders open. Folding a folder keeps the state of
// the folders inside it: unfolding it again shows them as they were.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class ExpandedFolders {
 public:
  bool contains(const std::string& path) const { return paths_.count(path) > 0; }
  void set(const std::string& path, bool expanded);
  void toggle(const std::string& path) { set(path, !contains(path)); }

 private:
  std::set<std::string> paths_;
};

// A click on a tree row: a folder folds or unfolds and reports nothing; a file reports its path.
std::optional<std::string> activateTreeRow(const wrenfold_core::WorkspaceNode& node, ExpandedFolders& expanded);

}  // namespace wren::app

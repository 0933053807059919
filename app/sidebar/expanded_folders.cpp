/*
 * Keeps a set of unfolded folder paths that tree clicks toggle; setting a path to the state it
 * already has changes nothing.
 */
#include "sidebar/expanded_folders.hpp"

namespace wren::app {

void ExpandedFolders::set(const std::string& path, bool expanded) {
  if (expanded) {
    paths_.insert(path);
  } else {
    paths_.erase(path);
  }
}

std::optional<std::string> activateTreeRow(const wrenfold_core::WorkspaceNode& node, ExpandedFolders& expanded) {
  if (node.isDirectory) {
    expanded.toggle(node.absolutePath);
    return std::nullopt;
  }
  return node.absolutePath;
}

}  // namespace wren::app

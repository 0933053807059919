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

namespace {

void appendVisible(const wrenfold_core::WorkspaceNode& folder, int depth, const ExpandedFolders& expanded,
                   std::vector<VisibleTreeRow>& rows) {
  for (const auto& child : folder.children) {
    rows.push_back({&child, depth});
    if (child.isDirectory && expanded.contains(child.absolutePath)) appendVisible(child, depth + 1, expanded, rows);
  }
}

}  // namespace

std::vector<VisibleTreeRow> visibleTreeRows(const wrenfold_core::WorkspaceNode& root, const ExpandedFolders& expanded) {
  std::vector<VisibleTreeRow> rows;
  appendVisible(root, 0, expanded, rows);
  return rows;
}

}  // namespace wren::app

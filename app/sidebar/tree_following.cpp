/*
 * Finds folders in a tree by absolute path and swaps in a fresh listing of one of them. The old
 * subfolders' children are set aside by path, handed to the entries that remain, and only then is
 * the folder's content replaced.
 */
#include "sidebar/tree_following.hpp"

#include <map>

namespace wren::app {

namespace core = wrenfold_core;

namespace {

void collectFolders(const core::WorkspaceNode& node, std::set<std::string>& into) {
  if (!node.isDirectory) return;
  into.insert(node.absolutePath);
  for (const auto& child : node.children) collectFolders(child, into);
}

// Compares whole path components: "/a/b" holds "/a/b/c" but not "/a/bc", and "/" holds "/a"
// through its trailing slash.
bool holds(const std::string& outer, const std::string& inner) {
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
         (outer.ends_with('/') || inner[outer.size()] == '/');
}

// Descends only into the child that can contain the path; a file or an unknown path gives null.
core::WorkspaceNode* findFolder(core::WorkspaceNode& node, const std::string& path) {
  if (node.absolutePath == path) return node.isDirectory ? &node : nullptr;
  for (auto& child : node.children) {
    if (child.isDirectory && (child.absolutePath == path || holds(child.absolutePath, path))) {
      return findFolder(child, path);
    }
  }
  return nullptr;
}

}  // namespace

std::set<std::string> folderPaths(const core::WorkspaceNode& tree) {
  std::set<std::string> folders;
  collectFolders(tree, folders);
  return folders;
}

bool applyListing(core::WorkspaceNode& tree, FolderListing listing) {
  core::WorkspaceNode* folder = findFolder(tree, listing.folder);
  if (!folder) return false;
  std::map<std::string, std::vector<core::WorkspaceNode>> kept;
  for (auto& child : folder->children) {
    if (child.isDirectory) kept.emplace(child.absolutePath, std::move(child.children));
  }
  for (auto& child : listing.listing.children) {
    // Folders read whole already bring their current children, which the old ones must not
    // overwrite.
    if (!child.isDirectory || listing.readWhole.count(child.absolutePath)) continue;
    if (auto old = kept.find(child.absolutePath); old != kept.end()) child.children = std::move(old->second);
  }
  folder->children = std::move(listing.listing.children);
  return true;
}

}  // namespace wren::app

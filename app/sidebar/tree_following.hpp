// The workspace tree kept in step with the disk one folder at a time: a folder whose entries
// changed is listed again on its own, the folders that stay keep what they held, and only folders
// new to the tree are read whole.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

// The folders of `tree` (its root included), each by its absolute path.
std::set<std::string> folderPaths(const wrenfold_core::WorkspaceNode& tree);

// A folder's entries as read again: the folders in `listing` come empty, except those read whole.
struct FolderListing {
  std::string folder;
  wrenfold_core::WorkspaceNode listing;
  std::set<std::string> readWhole;
};

// Puts the listing in place of the folder in `tree`, the folders it still holds and did not read
// whole keeping their children; false when the tree has no such folder.
bool applyListing(wrenfold_core::WorkspaceNode& tree, FolderListing listing);

}  // namespace wren::app

// The recent workspaces: "recent_workspaces.json", read afresh on every call.
#pragma once

#include <string>
#include <vector>

#include "recent_list.hpp"

namespace wren::recent_workspaces {

using RecentWorkspacesStore = recent_list::Store;

// Newest first; empty when the file is missing or corrupt. Never fails.
std::vector<std::string> get_recent_workspaces(const RecentWorkspacesStore& store);
// Puts the path at the top, without duplicates, keeping ten. Never fails.
void add_recent_workspace(RecentWorkspacesStore& store, const std::string& path);
// Writes the empty list. Never fails.
void clear_recent_workspaces(RecentWorkspacesStore& store);

}  // namespace wren::recent_workspaces

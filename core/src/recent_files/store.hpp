// The recent files: "recent_files.json", read afresh on every call.
#pragma once

#include <string>
#include <vector>

#include "recent_list.hpp"

namespace wren::recent_files {

using RecentFilesStore = recent_list::Store;

// Newest first; empty when the file is missing or corrupt. Never fails.
std::vector<std::string> get_recent_files(const RecentFilesStore& store);
// Puts the path at the top, without duplicates, keeping ten. Never fails.
void add_recent_file(RecentFilesStore& store, const std::string& path);
// Writes the empty list. Never fails.
void clear_recent_files(RecentFilesStore& store);

}  // namespace wren::recent_files

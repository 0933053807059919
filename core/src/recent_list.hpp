// The recent files ("recent_files.json") and recent workspaces ("recent_workspaces.json"): each a
// file holding a list of paths, newest first, without duplicates, at most ten, read afresh on
// every call and changed under its store's lock. Nothing here reports a failure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "locks.hpp"

namespace wren::recent_list {

inline constexpr size_t MAX_ENTRIES = 10;

struct Store {
  explicit Store(std::string file) : path(std::move(file)) {}

  std::string path;
  // Serialises read-change-write cycles; plain reads do not take it.
  RecoveringLock<Unit> lock;
};

// The file form of one list: reading throws WrenError on a text that is not the record.
struct Form {
  std::vector<std::string> (*decode)(std::string_view text);
  std::string (*encode)(const std::vector<std::string>& entries);
};

// The stored list; empty when the file is missing, unreadable or not the record.
std::vector<std::string> read(const Store& store, const Form& form);
// Moves `path` to the top; a write that fails leaves the old file.
void add(Store& store, const Form& form, const std::string& path);
// Writes the empty record; a write that fails leaves the old file.
void clear(Store& store, const Form& form);

}  // namespace wren::recent_list

namespace wren::recent_files {
using RecentFilesStore = recent_list::Store;
std::vector<std::string> get_recent_files(const RecentFilesStore& store);
void add_recent_file(RecentFilesStore& store, const std::string& path);
void clear_recent_files(RecentFilesStore& store);
}  // namespace wren::recent_files

namespace wren::recent_workspaces {
using RecentWorkspacesStore = recent_list::Store;
std::vector<std::string> get_recent_workspaces(const RecentWorkspacesStore& store);
void add_recent_workspace(RecentWorkspacesStore& store, const std::string& path);
void clear_recent_workspaces(RecentWorkspacesStore& store);
}  // namespace wren::recent_workspaces

/*
 * Keeps short lists of paths in files, with one set of operations that works on different records
 * through a Form's two functions. An add reads the list afresh, changes it and writes it whole;
 * nothing is cached between calls. A WrenError is swallowed, so a malformed file counts as empty
 * and the next add replaces it. The wrappers at the end bind these operations to the files record
 * and the workspaces record.
 */
#include "recent_list.hpp"

#include <algorithm>

#include "error.hpp"
#include "file_io.hpp"
#include "recent_files.hpp"
#include "recent_workspaces.hpp"

namespace wren::recent_list {
namespace {

void write_quietly(const std::string& path, const std::string& text) {
  try {
    file_io::write_atomic(path, text);
  } catch (const WrenError&) {
    // A recent list is a convenience: failing to keep it never fails the caller.
  }
}

}  // namespace

std::vector<std::string> read(const Store& store, const Form& form) {
  try {
    auto text = file_io::read_file_if_exists(store.path);
    if (!text) return {};
    return form.decode(*text);
  } catch (const WrenError&) {
    return {};
  }
}

void add(Store& store, const Form& form, const std::string& path) {
  // read takes no lock itself, so it can be called while this one is held.
  auto hold = store.lock.lock();
  std::vector<std::string> entries = read(store, form);
  // Adding "b" to a, b, c gives b, a, c. Paths match only when their text is identical.
  std::erase(entries, path);
  entries.insert(entries.begin(), path);
  // Cuts from the end, where the oldest entry stands.
  if (entries.size() > MAX_ENTRIES) entries.resize(MAX_ENTRIES);
  write_quietly(store.path, form.encode(entries));
}

void clear(Store& store, const Form& form) {
  // Without the lock, an add already under way could write the old entries back after the clear.
  auto hold = store.lock.lock();
  write_quietly(store.path, form.encode({}));
}

}  // namespace wren::recent_list

namespace wren::recent_files {
namespace {
const recent_list::Form form{
    [](std::string_view text) { return recent_files_from_json(text).files; },
    [](const std::vector<std::string>& entries) {
      return recent_files_to_json(RecentFilesData{entries});
    },
};
}  // namespace

std::vector<std::string> get_recent_files(const RecentFilesStore& store) {
  return recent_list::read(store, form);
}
void add_recent_file(RecentFilesStore& store, const std::string& path) {
  recent_list::add(store, form, path);
}
void clear_recent_files(RecentFilesStore& store) { recent_list::clear(store, form); }
}  // namespace wren::recent_files

namespace wren::recent_workspaces {
namespace {
const recent_list::Form form{
    [](std::string_view text) { return recent_workspaces_from_json(text).workspaces; },
    [](const std::vector<std::string>& entries) {
      return recent_workspaces_to_json(RecentWorkspacesData{entries});
    },
};
}  // namespace

std::vector<std::string> get_recent_workspaces(const RecentWorkspacesStore& store) {
  return recent_list::read(store, form);
}
void add_recent_workspace(RecentWorkspacesStore& store, const std::string& path) {
  recent_list::add(store, form, path);
}
void clear_recent_workspaces(RecentWorkspacesStore& store) { recent_list::clear(store, form); }
}  // namespace wren::recent_workspaces

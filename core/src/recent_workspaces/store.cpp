/*
 * Ties the general recent-list store to this list's JSON form: each public function hands the
 * store and the one shared `form` to recent_list, which does the work.
 */
#include "recent_workspaces/store.hpp"

#include "recent_workspaces.hpp"

namespace wren::recent_workspaces {
namespace {

// A JsonError from parsing passes through to recent_list.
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

/*
 * Binds the shared list operations to the recent-files record by passing one pair of conversion
 * functions with each call.
 */
#include "recent_files/store.hpp"

#include "recent_files.hpp"

namespace wren::recent_files {
namespace {

// The lambdas capture nothing, which lets them convert to Form's plain function pointers.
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

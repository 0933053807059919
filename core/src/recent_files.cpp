/*
 * Converts the recent-files list to JSON and back as a record with the single field "files".
 */
#include "recent_files.hpp"

#include "json/record.hpp"

WREN_JSON_RECORD(wren::recent_files::RecentFilesData, "RecentFilesData", field("files", &T::files));

namespace wren::recent_files {

std::string recent_files_to_json(const RecentFilesData& data) { return json::encode(data); }

RecentFilesData recent_files_from_json(std::string_view text) {
  return json::decode<RecentFilesData>(text);
}

}  // namespace wren::recent_files

// The recent-files list and its file form, "recent_files.json".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wren::recent_files {

inline constexpr std::string_view recent_files_file_name = "recent_files.json";

struct RecentFilesData {
  std::vector<std::string> files;  // newest first

  friend bool operator==(const RecentFilesData&, const RecentFilesData&) = default;
};

std::string recent_files_to_json(const RecentFilesData& data);
// Throws WrenError (JsonError) with the reader's message.
RecentFilesData recent_files_from_json(std::string_view text);

}  // namespace wren::recent_files

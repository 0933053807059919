// The per-repository path index "wren-path-index.json": for each file path, the commits that
// touched it, recorded up to a head commit.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wren::file_log_path_index {

inline constexpr std::string_view path_index_file_name = "wren-path-index.json";

struct PathIndex {
  std::optional<std::string> last_head;
  std::map<std::string, std::vector<std::string>> paths;

  friend bool operator==(const PathIndex&, const PathIndex&) = default;
};

std::string path_index_to_json(const PathIndex& index);
// Throws WrenError (JsonError) with the reader's message.
PathIndex path_index_from_json(std::string_view bytes);

}  // namespace wren::file_log_path_index

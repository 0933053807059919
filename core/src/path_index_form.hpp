// TEMPORARY until the shared record form lands.
#pragma once
#include <git2.h>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>
namespace wren::file_log_path_index {
// Holds an optional string and an ordered map from strings to string lists; load gives an empty
// index and save writes nothing to disk.
struct PathIndex {
  std::optional<std::string> last_head;
  std::map<std::string, std::vector<std::string>> paths;
  static PathIndex load(const std::filesystem::path&) { return {}; }
  void save(const std::filesystem::path&) const {}
  bool is_current(const git_oid& commit) const;
};
}

// A file's timeline as the history hands it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wren::git_service {

struct CommitInfo {
  std::string hash;
  std::string message;
  std::string author;
  std::string email;
  int64_t timestamp = 0;
  std::optional<std::string> device_label;
  bool operator==(const CommitInfo&) const = default;
};

struct GitHistoryResult {
  std::vector<CommitInfo> commits;
  bool truncated = false;
  bool operator==(const GitHistoryResult&) const = default;
};

}  // namespace wren::git_service

// What a timeline view compares: an entry with the version before it, and the unsaved text in
// the editor with its base. Pure, so every front end answers the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "git_service/log_records.hpp"

namespace wren::timeline {

// The base of the editor's unsaved text: a commit's content, the file on disk (no history yet),
// or nothing (a document never saved).
struct UnsavedBaseSource {
  enum class Kind { Commit, DiskFile, Empty };
  Kind kind = Kind::Empty;
  std::string text;  // the hash for Commit, the path for DiskFile

  static UnsavedBaseSource commit(std::string hash) { return {Kind::Commit, std::move(hash)}; }
  static UnsavedBaseSource disk_file(std::string path) { return {Kind::DiskFile, std::move(path)}; }
  static UnsavedBaseSource empty() { return {}; }

  friend bool operator==(const UnsavedBaseSource&, const UnsavedBaseSource&) = default;
};

// The hash of the entry after `index` (the version before it); none past the list's end, which
// says only that this list shows no earlier version.
std::optional<std::string> timeline_parent_hash(std::vector<git_service::CommitInfo> history, uint32_t index);

// The newest commit when there is one (even with a path), else the file on disk, else nothing.
UnsavedBaseSource timeline_unsaved_base(std::vector<git_service::CommitInfo> history,
                                        std::optional<std::string> file_path);

}  // namespace wren::timeline

// One file's timeline: the commits of its folder's shadow repository that changed it, merged
// with the versions other devices made (the workspace's imported history), newest first.
#pragma once

#include <git2.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git_service/device_signature.hpp"
#include "git_service/log_records.hpp"
#include "git_service/path_index.hpp"

namespace wren::git_service {

// Commits examined by one revision walk, and entries returned (per repository and merged).
using file_log_path_index::MAX_COMMITS_SCANNED;
inline constexpr size_t MAX_RESULTS = 200;

inline constexpr std::string_view fallback_author_name = "Unknown";
inline constexpr std::string_view fallback_author_email = "unknown@unknown.invalid";

// A timeline entry with the id of the file's blob in that commit (none when absent); the id
// only serves the merge of several devices' lists.
struct FileLogEntry {
  CommitInfo info;
  std::optional<git_oid> blob;
};

struct FileLogWalk {
  std::vector<FileLogEntry> entries;
  bool truncated = false;
};

// The id of the entry at `path` (which may lie in a subtree); none when there is none.
std::optional<git_oid> blob_id_at_path(const git_tree* tree, const std::filesystem::path& path);

// The commits from `start` (HEAD when none) that changed the file at `path`, newest first, each
// naming the device that made it as `source` tells (device_signature.hpp). Without a start the
// path index answers when it can, rebuilt and stored when outdated.
FileLogWalk file_log_walk(git_repository* repo, const std::optional<git_oid>& start,
                          const std::filesystem::path& path, const VersionSource& source);

// Entries for the first MAX_RESULTS commits of `commits` (commits that cannot be loaded are
// skipped); truncated when the list is longer.
FileLogWalk file_log_from_index(git_repository* repo, const std::vector<git_oid>& commits,
                                std::string_view path, const VersionSource& source);

// The other devices' walks for one folder of a workspace: every direct device ref of the
// imported-history repository for `folder_key`, ordered by device label (stable), each walked
// from its commit with that label; `own_device_id` is this device's.
std::vector<FileLogWalk> other_device_walks(git_repository* imported, const std::string& folder_key,
                                            const std::filesystem::path& path,
                                            const std::optional<std::string>& own_device_id);

// This device's walk merged with the others: newest first (on equal times this device's entry
// first), the same content met twice in a row listed once, at most MAX_RESULTS entries.
GitHistoryResult merge_file_logs(FileLogWalk own, std::vector<FileLogWalk> others);

}  // namespace wren::git_service

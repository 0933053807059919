// The file-log path index: per shadow repository, the commits that touched each path and the
// HEAD they describe. A cache only: missing, unreadable or outdated costs time, never a failure.
#pragma once

#include <git2.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "file_log_path_index.hpp"

namespace wren::file_log_path_index {

// Beyond this many commits the index is not built; the file log walks instead.
inline constexpr size_t MAX_COMMITS_SCANNED = 50'000;

using PathCommits = std::map<std::string, std::vector<git_oid>>;

// The index stored in `dir`; an empty one when the file is missing or does not read.
PathIndex load(const std::filesystem::path& dir);
// Replaces the file whole; a failure leaves the previous file (or none) and is not reported.
void save(const PathIndex& index, const std::filesystem::path& dir);
// Whether the index describes exactly this commit.
bool is_current(const PathIndex& index, const git_oid& commit);

// The shadow directory: the parent of the repository's git directory.
std::filesystem::path index_dir(git_repository* repo);

// The commits that touched `path`, newest first; none when the index does not describe `head`
// (or holds an entry that is not a commit id).
std::optional<std::vector<git_oid>> lookup(const std::filesystem::path& dir, std::string_view path,
                                           const git_oid& head);

struct BuildResult {
  PathCommits paths;
  bool unfinished = false;
};
BuildResult build(git_repository* repo, const git_oid& head);
void store(git_repository* repo, const git_oid& head, const PathCommits& paths);

// Extends a current index by the commit just made on `parent` (null for the first) that changed
// the one file `path`.
void record_commit(git_repository* repo, const git_oid* parent, const git_oid& commit, const std::string& path);

}  // namespace wren::file_log_path_index

// The input of a change summary: a size-capped unified diff between two points of one
// folder's timeline (or one point and the folder on disk), with the true change counts.
#include <fmt/format.h>

#include "error.hpp"
#include "git_service/device_refs.hpp"
#include "git_service/git_service.hpp"
#include "path_util.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

// A diff of exactly 20 files still gets its full text; from 21 on only the file names are listed.
constexpr size_t FULL_DIFF_FILES = 20;
// Limits the joined patch text, counted in bytes after conversion to UTF-8.
constexpr size_t PATCH_BYTES = 100'000;

using Patch = GitHandle<git_patch, git_patch_free>;
using DiffStats = GitHandle<git_diff_stats, git_diff_stats_free>;

Tree commit_tree(git_repository* repo, const git_oid& id) {
  git_commit* raw_commit = nullptr;
  if (git_commit_lookup(&raw_commit, repo, &id) < 0) throw WrenError::generic("Commit not found: " + last_git_error());
  Commit commit(raw_commit);
  git_tree* raw_tree = nullptr;
  check(git_commit_tree(&raw_tree, commit.get()), "tree");
  // The tree keeps what it needs alive by itself, so the commit handle can be released on return.
  return Tree(raw_tree);
}

std::string lossy(const char* text) { return text ? path_util::lossy_utf8(text) : std::string(); }

std::string file_list(git_diff* diff, size_t files_changed) {
  std::string text = fmt::format("{} files changed (too many to include a full diff):\n", files_changed);
  size_t count = git_diff_num_deltas(diff);
  for (size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    // Uses the new path, so a renamed file appears under its current name, and the old path only
    // where no new one is set.
    text += lossy(delta->new_file.path ? delta->new_file.path : delta->old_file.path) + "\n";
  }
  return text;
}

// One delta's text; none when its patch cannot be built or printed.
std::optional<std::string> delta_text(git_diff* diff, size_t index) {
  git_patch* raw = nullptr;
  // libgit2 can report success and still hand back no patch, so the pointer is checked as well.
  if (git_patch_from_diff(&raw, diff, index) < 0 || !raw) return std::nullopt;
  Patch patch(raw);
  const git_diff_delta* delta = git_patch_get_delta(patch.get());
  // Read from the patch's delta after the patch is built, because libgit2 settles whether a file
  // is binary only once it has loaded the content.
  if (delta->flags & GIT_DIFF_FLAG_BINARY) {
    return fmt::format("Binary files a/{} and b/{} differ\n", lossy(delta->old_file.path), lossy(delta->new_file.path));
  }
  git_buf buffer = GIT_BUF_INIT;
  if (git_patch_to_buf(&buffer, patch.get()) < 0) return std::nullopt;
  // The text is copied before the buffer is freed, and its explicit size keeps any NUL bytes from
  // cutting it short.
  std::string text = path_util::lossy_utf8(std::string_view(buffer.ptr, buffer.size));
  git_buf_dispose(&buffer);
  return text;
}

}  // namespace

DiffSummaryInput GitService::diff_summary_input(const std::string& workspace_root, const std::string& from_commit,
                                                const std::optional<std::string>& to_commit) const {
  const fs::path root = canonicalize(workspace_root, "canonicalize");
  CompositeHash from = parse_composite_hash(from_commit);
  const fs::path folder = composite_folder(root, from);
  // Throws when the folder has neither its own nor an imported history, so `versions` is usable
  // from here on.
  FolderVersions versions = present_folder_versions(*this, root, folder);
  Repository& repo = versions.repo;
  Tree from_tree = commit_tree(repo.get(), from.commit);

  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.context_lines = 3;
  git_diff* raw_diff = nullptr;
  int rc = 0;
  if (to_commit) {
    CompositeHash to = parse_composite_hash(*to_commit);
    // Both trees are read through the one repository handle opened for the `from` folder.
    if (to.folder != from.folder) throw WrenError::generic("from_commit and to_commit must be in the same folder");
    Tree to_tree = commit_tree(repo.get(), to.commit);
    rc = git_diff_tree_to_tree(&raw_diff, repo.get(), from_tree.get(), to_tree.get(), &options);
  } else if (versions.own) {
    // Goes through the index, so files recorded there count as tracked even if the starting tree
    // lacks them.
    rc = git_diff_tree_to_workdir_with_index(&raw_diff, repo.get(), from_tree.get(), &options);
  } else {
    // The imported history is bare: this handle alone is pointed at the folder, nothing is written.
    check(git_repository_set_workdir(repo.get(), folder.c_str(), 0), "set workdir");
    rc = git_diff_tree_to_workdir(&raw_diff, repo.get(), from_tree.get(), &options);
  }
  // One check covers whichever of the three diff calls ran.
  check(rc, "diff");
  Diff diff(raw_diff);

  git_diff_stats* raw_stats = nullptr;
  // Counted over the whole diff before any text is dropped, so the numbers stay true when the text
  // is truncated.
  check(git_diff_get_stats(&raw_stats, diff.get()), "stats");
  DiffStats stats(raw_stats);
  DiffSummaryInput input;
  input.files_changed = static_cast<uint32_t>(git_diff_stats_files_changed(stats.get()));
  input.insertions = static_cast<uint32_t>(git_diff_stats_insertions(stats.get()));
  input.deletions = static_cast<uint32_t>(git_diff_stats_deletions(stats.get()));

  if (input.files_changed > FULL_DIFF_FILES) {
    input.unified_diff = file_list(diff.get(), input.files_changed);
    input.truncated = true;
    return input;
  }
  size_t count = git_diff_num_deltas(diff.get());
  for (size_t i = 0; i < count; ++i) {
    auto piece = delta_text(diff.get(), i);
    if (!piece) continue;
    // Whole patches only: a cut one would read as a different change.
    if (input.unified_diff.size() + piece->size() > PATCH_BYTES) {
      input.truncated = true;
      break;
    }
    input.unified_diff += *piece;
  }
  return input;
}

}  // namespace wren::git_service

/*
 * Builds the list of versions of one file and tells whether the file differs from its last commit.
 * get_file_log walks the folder's own history and each imported device history of that folder,
 * then merges the walks into one list. A walk from HEAD is answered from the stored path index
 * where possible, otherwise by comparing each commit's blob with its first parent's. Entries carry
 * their blob id up to the merge, which needs it to drop repeated content. is_file_dirty works
 * apart from this, hashing the file's bytes in the form a commit would store.
 */
#include "git_service/file_log.hpp"

#include <algorithm>

#include "crypto/blob.hpp"
#include "error.hpp"
#include "file_io.hpp"
#include "git_service/device_refs.hpp"
#include "git_service/folder_key.hpp"
#include "git_service/git_service.hpp"
#include "git_service/history_pack.hpp"
#include "git_service/marker.hpp"
#include "git_service/path_index.hpp"
#include "log.hpp"
#include "path_util.hpp"
#include "unicode.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

// Answers null for a commit that cannot be read, so the loops below skip it and one bad object
// does not end the log.
Commit commit_or_null(git_repository* repo, const git_oid& id) {
  git_commit* raw = nullptr;
  if (git_commit_lookup(&raw, repo, &id) < 0) return nullptr;
  return Commit(raw);
}

// Takes a null commit too, which lets is_file_dirty chain HEAD, tree and blob lookups on a branch
// with no commits and simply end with no blob.
Tree tree_of(const git_commit* commit) {
  git_tree* raw = nullptr;
  if (!commit || git_commit_tree(&raw, commit) < 0) return nullptr;
  return Tree(raw);
}

std::string text_or(const char* text, std::string_view fallback) {
  if (text && path_util::is_valid_utf8(text)) return text;
  return std::string(fallback);
}

FileLogEntry make_entry(const git_commit* commit, const std::optional<git_oid>& blob, const VersionSource& source) {
  CommitInfo info;
  info.hash = oid_hex(*git_commit_id(commit));
  const char* message = git_commit_message(commit);
  if (message && path_util::is_valid_utf8(message)) info.message = std::string(unicode::trim(message));
  const git_signature* author = git_commit_author(commit);
  info.author = text_or(author ? author->name : nullptr, fallback_author_name);
  info.email = text_or(author ? author->email : nullptr, fallback_author_email);
  info.timestamp = static_cast<int64_t>(git_commit_time(commit));
  info.device_label = maker_label(commit, source);
  return {std::move(info), blob};
}

// Two missing blobs count as equal, so a commit that never had the path is no change; a blob on
// one side only is an addition or a deletion and does count.
bool same_blob(const std::optional<git_oid>& a, const std::optional<git_oid>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || git_oid_equal(&*a, &*b);
}

// The path's commit list at HEAD from a current index, or from one rebuilt and stored now;
// none when HEAD does not resolve or the rebuild did not finish.
std::optional<std::vector<git_oid>> indexed_commits(git_repository* repo, const std::string& path) {
  Commit head = head_commit(repo);
  if (!head) return std::nullopt;
  const git_oid head_id = *git_commit_id(head.get());
  auto listed = file_log_path_index::lookup(file_log_path_index::index_dir(repo), path, head_id);
  if (listed) return listed;
  auto built = file_log_path_index::build(repo, head_id);
  // A partial index is not stored, since a later lookup would take it for the full list; the
  // caller walks the history instead.
  if (built.unfinished) return std::nullopt;
  file_log_path_index::store(repo, head_id, built.paths);
  auto found = built.paths.find(path);
  // An empty list, not none: the finished index knows no commit for this path, so the caller has
  // its answer and need not walk.
  if (found == built.paths.end()) return std::vector<git_oid>{};
  return std::move(found->second);
}

// The blob at the path in the commit's first parent, and that parent's id, so the walk can
// reuse it when the parent comes next.
struct ParentBlob {
  git_oid parent;
  std::optional<git_oid> blob;
};

}  // namespace

std::optional<git_oid> blob_id_at_path(const git_tree* tree, const fs::path& path) {
  if (!tree) return std::nullopt;
  git_tree_entry* raw = nullptr;
  if (git_tree_entry_bypath(&raw, tree, path.c_str()) < 0) return std::nullopt;
  // Copied before the free, because the returned pointer belongs to the entry.
  git_oid id = *git_tree_entry_id(raw);
  git_tree_entry_free(raw);
  return id;
}

FileLogWalk file_log_from_index(git_repository* repo, const std::vector<git_oid>& commits,
                                std::string_view path, const VersionSource& source) {
  FileLogWalk out;
  // Judged on the full list. Commits skipped below still use up their place among the first
  // MAX_RESULTS, so the result can hold fewer entries and be marked truncated.
  out.truncated = commits.size() > MAX_RESULTS;
  const fs::path relative{std::string(path)};
  size_t count = std::min(commits.size(), MAX_RESULTS);
  for (size_t i = 0; i < count; ++i) {
    Commit commit = commit_or_null(repo, commits[i]);
    if (!commit) continue;
    Tree tree = tree_of(commit.get());
    out.entries.push_back(make_entry(commit.get(), blob_id_at_path(tree.get(), relative), source));
  }
  return out;
}

FileLogWalk file_log_walk(git_repository* repo, const std::optional<git_oid>& start, const fs::path& path,
                          const VersionSource& source) {
  // The index covers HEAD only, so a walk with a start commit, as for imported histories, goes
  // through the commits one by one.
  if (!start && path_util::is_valid_utf8(path.native())) {
    if (auto listed = indexed_commits(repo, path.native())) {
      return file_log_from_index(repo, *listed, path.native(), source);
    }
  }

  git_revwalk* raw_walk = nullptr;
  check(git_revwalk_new(&raw_walk, repo), "Failed to create revwalk");
  RevWalk walk(raw_walk);
  // Topological order yields a commit before its parents, which lets a parent's blob be kept for
  // when its turn comes.
  git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
  // A push that fails (an unborn HEAD) leaves the walk empty.
  if (start) {
    git_revwalk_push(walk.get(), &*start);
  } else {
    git_revwalk_push_head(walk.get());
  }

  FileLogWalk out;
  size_t examined = 0;
  std::optional<ParentBlob> previous_parent;
  while (true) {
    git_oid id;
    int rc = git_revwalk_next(&id, walk.get());
    if (rc == GIT_ITEROVER) break;
    // Tested after the next commit was fetched, so a history that ends exactly at a limit has
    // already left the loop and is not marked truncated.
    if (examined == MAX_COMMITS_SCANNED || out.entries.size() == MAX_RESULTS) {
      out.truncated = true;
      break;
    }
    // Counted before the failure check, so a walk that keeps failing still stops at
    // MAX_COMMITS_SCANNED.
    ++examined;
    if (rc < 0) continue;
    Commit commit = commit_or_null(repo, id);
    if (!commit) continue;

    std::optional<git_oid> blob;
    // In a linear history C, B, A, the step for C reads the trees of C and B; the step for B
    // reuses that blob and reads only A's tree.
    if (previous_parent && git_oid_equal(&previous_parent->parent, &id)) {
      blob = previous_parent->blob;
    } else {
      Tree tree = tree_of(commit.get());
      if (!tree) continue;
      blob = blob_id_at_path(tree.get(), path);
    }

    // Stays empty for a root commit, so a file present there is listed as added. For a merge only
    // the first parent is compared.
    std::optional<git_oid> parent_blob;
    previous_parent.reset();
    if (git_commit_parentcount(commit.get()) > 0) {
      git_commit* raw_parent = nullptr;
      if (git_commit_parent(&raw_parent, commit.get(), 0) == 0) {
        Commit parent(raw_parent);
        if (Tree parent_tree = tree_of(parent.get())) {
          parent_blob = blob_id_at_path(parent_tree.get(), path);
          previous_parent = ParentBlob{*git_commit_id(parent.get()), parent_blob};
        }
      }
    }
    if (!same_blob(blob, parent_blob)) out.entries.push_back(make_entry(commit.get(), blob, source));
  }
  return out;
}

std::vector<FileLogWalk> other_device_walks(git_repository* imported, const std::string& folder_key,
                                            const fs::path& path, const std::optional<std::string>& own_device_id) {
  std::vector<FileLogWalk> walks;
  for (const DeviceRef& ref : listed_device_refs(imported)) {
    if (ref.folder_key == folder_key) {
      walks.push_back(file_log_walk(imported, ref.commit, path, VersionSource{own_device_id, ref.label, imported}));
    }
  }
  return walks;
}

GitHistoryResult merge_file_logs(FileLogWalk own, std::vector<FileLogWalk> others) {
  GitHistoryResult result;
  result.truncated = own.truncated;
  std::vector<FileLogEntry> entries = std::move(own.entries);
  if (!others.empty()) {
    for (auto& walk : others) {
      result.truncated = result.truncated || walk.truncated;
      std::move(walk.entries.begin(), walk.entries.end(), std::back_inserter(entries));
    }
    // On equal times an entry without a device label goes first, so the pass below keeps it over a
    // labelled copy of the same content that follows it directly.
    std::stable_sort(entries.begin(), entries.end(), [](const FileLogEntry& a, const FileLogEntry& b) {
      if (a.info.timestamp != b.info.timestamp) return a.info.timestamp > b.info.timestamp;
      return !a.info.device_label && b.info.device_label;
    });
    // The same content reached through two devices (or recorded twice) shows once, newest first.
    std::vector<FileLogEntry> kept;
    for (auto& entry : entries) {
      // Only neighbours are compared: blobs X, X, Y, X become X, Y, X, so a return to earlier
      // content stays visible. Entries without a blob, such as deletions, are kept.
      if (!kept.empty() && entry.blob && kept.back().blob && git_oid_equal(&*entry.blob, &*kept.back().blob)) {
        continue;
      }
      kept.push_back(std::move(entry));
    }
    entries = std::move(kept);
    // Each walk has its own limit, so together they can exceed it; the cut drops the oldest
    // entries.
    if (entries.size() > MAX_RESULTS) {
      entries.resize(MAX_RESULTS);
      result.truncated = true;
    }
  }
  for (auto& entry : entries) result.commits.push_back(std::move(entry.info));
  return result;
}

namespace {

// The workspace's imported history for the file's folder, and the folder's key there; none
// when the folder belongs to no workspace with folder sync or nothing has been imported yet.
struct ImportedFolder {
  Repository repo;
  std::string key;
};
std::optional<ImportedFolder> imported_folder(const GitService& service, const std::string& file_path) {
  auto synced = synced_folder_of_file(file_path);
  if (!synced) return std::nullopt;
  try {
    return ImportedFolder{service.open_imported_repo(synced->root), synced->key};
  } catch (const WrenError&) {
    return std::nullopt;
  }
}

}  // namespace

GitHistoryResult GitService::get_file_log(const std::string& file_path) const {
  std::optional<Repository> repo;
  try {
    repo = open_if_present(note_folder(file_path));
  } catch (const WrenError& error) {
    log::logger("git_service")
        ->warn("file log: could not open the shadow repo for {}: {}", file_path, error.display());
    return {};
  }
  fs::path relative = repo ? relative_path_in_repo(repo->get(), file_path)
                           : canonicalize(file_path, "Failed to canonicalize path").filename();
  const std::optional<std::string> own_device_id = this_device_id();
  std::optional<ImportedFolder> imported = imported_folder(*this, file_path);
  // Borrows the imported repository's handle, so `imported` has to outlive the walks.
  const VersionSource own_source{own_device_id, std::nullopt, imported ? imported->repo.get() : nullptr};
  // Without a history of its own the note can still have versions other devices made.
  FileLogWalk own = repo ? file_log_walk(repo->get(), std::nullopt, relative, own_source) : FileLogWalk{};
  std::vector<FileLogWalk> others;
  if (imported) others = other_device_walks(imported->repo.get(), imported->key, relative, own_device_id);
  return merge_file_logs(std::move(own), std::move(others));
}

bool GitService::is_file_dirty(const std::string& file_path, const crypto::MasterKey* key) const {
  Repository repo;
  try {
    const fs::path folder = note_folder(file_path);
    std::optional<Repository> present = open_if_present(folder);
    // Nothing of the folder is recorded yet, so the file is not either (unless its folder can
    // never have a history).
    if (!present) return path_util::is_valid_utf8(folder.native());
    repo = std::move(*present);
  } catch (const WrenError&) {
    return false;
  }
  fs::path relative = relative_path_in_repo(repo.get(), file_path);
  Commit head = head_commit(repo.get());
  Tree tree = tree_of(head.get());
  auto committed = blob_id_at_path(tree.get(), relative);
  // A file missing from HEAD is dirty unless git ignores it; if the ignore rules cannot be read it
  // counts as dirty.
  if (!committed) {
    int ignored = 0;
    return !(git_ignore_path_is_ignored(&ignored, repo.get(), relative.c_str()) == 0 && ignored);
  }
  // The bytes as a commit would store them: sealing is deterministic, so equal content seals to
  // the committed blob.
  std::string bytes = file_io::read_file(file_path);
  // Read at the same commit as the blob, so the file is sealed or left plain by the marker in
  // force there.
  auto marker = crypto::marker::read_marker_at(repo.get(), head.get());
  if (marker && crypto::marker::is_active(*marker)) {
    if (!key) throw WrenError::generic("This workspace has encryption enabled but no key was provided");
    // Sealing under another key would give other bytes and make an unchanged file look dirty, so a
    // wrong key has to fail first.
    crypto::marker::check_key(*marker, *key);
    bytes = crypto::blob::seal(*key, bytes);
  }
  git_oid now;
  // Only computes the id the bytes would have as a blob; nothing is written to the repository.
  check(git_odb_hash(&now, bytes.data(), bytes.size(), GIT_OBJECT_BLOB), "hash");
  return !git_oid_equal(&now, &*committed);
}

}  // namespace wren::git_service

// Commit on save: one file through the index (plain) or a tree builder (sealed), and the
// whole-folder commit that restore and sync make first.
#include <set>

#include "crypto/blob.hpp"
#include "git_service/marker.hpp"
#include "error.hpp"
#include "file_io.hpp"
#include "git_service/path_index.hpp"
#include "git_service/git_service.hpp"
#include "log.hpp"
#include "path_util.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view NO_KEY = "This workspace has encryption enabled but no key was provided";

// The marker at HEAD when it puts the repository in encrypted mode.
std::optional<crypto::marker::EncryptionMarker> active_marker(git_repository* repo) {
  auto marker = crypto::marker::read_marker(repo);
  if (marker && crypto::marker::is_active(*marker)) return marker;
  return std::nullopt;
}

const crypto::MasterKey& require_key(const crypto::marker::EncryptionMarker& marker,
                                     const crypto::MasterKey* key) {
  if (!key) throw WrenError::generic(std::string(NO_KEY));
  crypto::marker::check_key(marker, *key);
  return *key;
}

git_oid write_sealed_blob(git_repository* repo, const crypto::MasterKey& key, const fs::path& file,
                          std::string_view step) {
  std::string sealed = crypto::blob::seal(key, file_io::read_file(file.string()));
  git_oid id;
  check(git_blob_create_from_buffer(&id, repo, sealed.data(), sealed.size()), step);
  return id;
}

TreeBuilder tree_builder(git_repository* repo, const git_tree* base, std::string_view step) {
  git_treebuilder* raw = nullptr;
  check(git_treebuilder_new(&raw, repo, base), step);
  return TreeBuilder(raw);
}

std::string path_text(const fs::path& path) { return path_util::lossy_utf8(path.native()); }

}  // namespace

std::string GitService::commit_file(const std::string& file_path, const std::string& message,
                                    const crypto::MasterKey* key) {
  fs::path parent = fs::path(file_path).parent_path();
  if (parent.empty()) throw WrenError::generic("File has no parent directory");
  fs::path shadow_dir = shadow_dir_for(canonicalize(parent, "canonicalize"));
  return with_repo_locks({shadow_dir}, [&] { return commit_file_locked(file_path, message, key); });
}

std::string GitService::commit_file_locked(const std::string& file_path, const std::string& message,
                                           const crypto::MasterKey* key) {
  auto logger = log::logger("git_service");
  logger->info("Committing file: {} with message: {}", file_path, message);
  Repository repo = open_repo_for_file(file_path);
  fs::path relative = relative_path_in_repo(repo.get(), file_path);
  auto marker = active_marker(repo.get());
  Tree head = head_tree(repo.get());

  git_oid tree_id;
  if (!marker) {
    git_index* raw_index = nullptr;
    check(git_repository_index(&raw_index, repo.get()), "Failed to open index");
    Index index(raw_index);
    // Start from HEAD so the commit differs from it only in this file.
    if (head) check(git_index_read_tree(index.get(), head.get()), "Failed to resync index with HEAD");
    check(git_index_add_bypath(index.get(), relative.c_str()), "Failed to add file to index");
    check(git_index_write(index.get()), "Failed to write index");
    check(git_index_write_tree(&tree_id, index.get()), "Failed to write tree");
  } else {
    const crypto::MasterKey& sealing_key = require_key(*marker, key);
    git_oid blob_id = write_sealed_blob(repo.get(), sealing_key, file_path, "Failed to write encrypted blob");
    TreeBuilder builder = tree_builder(repo.get(), head.get(), "Failed to build tree");
    check(git_treebuilder_insert(nullptr, builder.get(), relative.c_str(), &blob_id, GIT_FILEMODE_BLOB),
          "Failed to insert encrypted blob into tree");
    check(git_treebuilder_write(&tree_id, builder.get()), "Failed to write tree");
  }

  git_tree* raw_tree = nullptr;
  check(git_tree_lookup(&raw_tree, repo.get(), &tree_id), "Failed to find tree");
  Tree tree(raw_tree);
  Signature signature = commit_signature();
  Commit parent = head_commit(repo.get());
  if (parent && git_oid_equal(git_commit_tree_id(parent.get()), &tree_id)) {
    logger->debug("Skipping commit for {}: tree unchanged since HEAD", file_path);
    return oid_hex(*git_commit_id(parent.get()));
  }
  const git_commit* parents[] = {parent.get()};
  git_oid commit_id;
  check(git_commit_create(&commit_id, repo.get(), "HEAD", signature.get(), signature.get(), nullptr,
                          message.c_str(), tree.get(), parent ? 1 : 0, parents),
        "Failed to create commit");
  file_log_path_index::record_commit(repo.get(), commit_id);
  return oid_hex(commit_id);
}

bool commit_all(git_repository* repo, const std::string& message, const crypto::MasterKey* key) {
  git_oid tree_id = stage_all(repo, key);
  git_tree* raw_tree = nullptr;
  check(git_tree_lookup(&raw_tree, repo, &tree_id), "find_tree");
  Tree tree(raw_tree);
  Commit parent = head_commit(repo);
  if (parent && git_oid_equal(git_commit_tree_id(parent.get()), &tree_id)) return false;
  Signature signature = commit_signature();
  const git_commit* parents[] = {parent.get()};
  git_oid commit_id;
  check(git_commit_create(&commit_id, repo, "HEAD", signature.get(), signature.get(), nullptr,
                          message.c_str(), tree.get(), parent ? 1 : 0, parents),
        "commit");
  return true;
}

int stage_path_filter(const char* path, const char* /*matched_pathspec*/, void* /*payload*/) {
  std::string_view relative(path);
  if (!is_tracked_document_path(relative)) return 1;
  // Deeper documents belong to their own folder's shadow repository.
  return relative.find('/') == std::string_view::npos ? 0 : 1;
}

namespace {

git_oid stage_sealed(git_repository* repo, const git_tree* head, const crypto::MasterKey& key) {
  TreeBuilder builder = tree_builder(repo, head, "treebuilder");
  const char* workdir = git_repository_workdir(repo);
  if (!workdir) throw WrenError::generic("shadow repo has no working directory");

  std::set<std::string> staged;
  std::error_code error;
  fs::directory_iterator entries(workdir, error);
  if (error) throw WrenError::io(error);
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) throw WrenError::io(error);
    fs::file_status status = entries->symlink_status(error);
    if (error) throw WrenError::io(error);
    if (!fs::is_regular_file(status)) continue;
    std::string name = path_text(entries->path().filename());
    if (!is_tracked_document_path(name)) continue;
    int ignored = 0;
    if (git_ignore_path_is_ignored(&ignored, repo, name.c_str()) == 0 && ignored) continue;
    git_oid blob_id = write_sealed_blob(repo, key, entries->path(), "write encrypted blob");
    check(git_treebuilder_insert(nullptr, builder.get(), name.c_str(), &blob_id, GIT_FILEMODE_BLOB),
          "insert " + name);
    staged.insert(name);
  }
  if (error) throw WrenError::io(error);

  if (head) {
    // Documents gone from the folder leave the tree; other entries (the marker) stay.
    size_t count = git_tree_entrycount(head);
    for (size_t i = 0; i < count; ++i) {
      std::string name = git_tree_entry_name(git_tree_entry_byindex(head, i));
      if (!is_tracked_document_path(name) || staged.count(name)) continue;
      check(git_treebuilder_remove(builder.get(), name.c_str()), "remove " + name);
    }
  }
  git_oid tree_id;
  check(git_treebuilder_write(&tree_id, builder.get()), "write tree");
  return tree_id;
}

git_oid stage_plain(git_repository* repo, const git_tree* head) {
  git_index* raw_index = nullptr;
  check(git_repository_index(&raw_index, repo), "index");
  Index index(raw_index);
  // Another handle may have written the index since this one loaded it.
  check(git_index_read(index.get(), 0), "index");
  char star[] = "*";
  char* patterns[] = {star};
  git_strarray pathspec = {patterns, 1};
  check(git_index_add_all(index.get(), &pathspec, GIT_INDEX_ADD_DEFAULT, stage_path_filter, nullptr),
        "add_all");
  check(git_index_update_all(index.get(), &pathspec, stage_path_filter, nullptr), "update_all");
  check(git_index_write(index.get()), "write index");
  git_oid tree_id;
  check(git_index_write_tree(&tree_id, index.get()), "write_tree");

  // The marker lives only in trees built by tree builders, never in the index: carry it over.
  const git_tree_entry* marker =
      head ? git_tree_entry_byname(head, std::string(crypto::marker::MARKER_FILE).c_str()) : nullptr;
  if (!marker) return tree_id;
  git_tree* raw_tree = nullptr;
  check(git_tree_lookup(&raw_tree, repo, &tree_id), "find_tree");
  Tree tree(raw_tree);
  TreeBuilder builder = tree_builder(repo, tree.get(), "treebuilder");
  check(git_treebuilder_insert(nullptr, builder.get(), std::string(crypto::marker::MARKER_FILE).c_str(),
                               git_tree_entry_id(marker), GIT_FILEMODE_BLOB),
        "re-insert marker");
  check(git_treebuilder_write(&tree_id, builder.get()), "write tree");
  return tree_id;
}

}  // namespace

git_oid stage_all(git_repository* repo, const crypto::MasterKey* key) {
  Tree head = head_tree(repo);
  auto marker = active_marker(repo);
  if (!marker) return stage_plain(repo, head.get());
  return stage_sealed(repo, head.get(), require_key(*marker, key));
}

}  // namespace wren::git_service

// Commit on save: one file's bytes placed in HEAD's tree (sealed first when the history is
// encrypted), and the whole-folder commit that restore and sync make first.
#include <strings.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include <set>

#include <git2/sys/commit.h>

#include "crypto/blob.hpp"
#include "git_service/marker.hpp"
#include "error.hpp"
#include "file_io.hpp"
#include "git_service/device_signature.hpp"
#include "git_service/git_service.hpp"
#include "git_service/path_index.hpp"
#include "log.hpp"
#include "path_util.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

// The marker in the commit's tree when it puts the repository in encrypted mode.
std::optional<crypto::marker::EncryptionMarker> active_marker(git_repository* repo, const git_commit* head) {
  if (!head) return std::nullopt;
  auto marker = crypto::marker::read_marker_at(repo, head);
  if (marker && crypto::marker::is_active(*marker)) return marker;
  return std::nullopt;
}

const crypto::MasterKey& require_key(const crypto::marker::EncryptionMarker& marker,
                                     const crypto::MasterKey* key) {
  if (!key) throw WrenError::generic(std::string(crypto::marker::NO_KEY));
  crypto::marker::check_key(marker, *key);
  return *key;
}

// The blob of exactly these bytes (sealed first when a key is given): no content filter of the
// user's git configuration or of a .gitattributes file ever touches history. A blob written now
// is added to `written`, for the check after the commit.
git_oid write_blob(git_repository* repo, std::string_view bytes, const crypto::MasterKey* sealing_key,
                   std::string_view step, std::vector<git_oid>& written) {
  std::string sealed;
  if (sealing_key) {
    sealed = crypto::blob::seal(*sealing_key, bytes);
    bytes = sealed;
  }
  git_oid id;
  git_odb* raw_odb = nullptr;
  check(git_repository_odb(&raw_odb, repo), step);
  Odb odb(raw_odb);
  check(git_odb_hash(&id, bytes.data(), bytes.size(), GIT_OBJECT_BLOB), step);
  if (git_odb_exists(odb.get(), &id)) return id;
  check(git_blob_create_from_buffer(&id, repo, bytes.data(), bytes.size()), step);
  written.push_back(id);
  return id;
}

TreeBuilder tree_builder(git_repository* repo, const git_tree* base, std::string_view step) {
  git_treebuilder* raw = nullptr;
  check(git_treebuilder_new(&raw, repo, base), step);
  return TreeBuilder(raw);
}

using path_util::path_text;

Tree tree_of_commit(const git_commit* commit) {
  git_tree* raw = nullptr;
  if (!commit || git_commit_tree(&raw, commit) < 0) return nullptr;
  return Tree(raw);
}

// libgit2 can answer success when an object write met a full disk. A commit counts only when a
// fresh reading of the object database holds every object it needs and HEAD names it; otherwise
// HEAD is put back where it was and the commit is reported as failed.
void verify_commit(git_repository* repo, const git_oid& commit_id, const git_commit* parent,
                   std::vector<git_oid> objects, std::string_view step) {
  objects.push_back(commit_id);
  fs::path objects_dir = fs::path(git_repository_commondir(repo)) / "objects";
  git_odb* raw_odb = nullptr;
  bool written = git_odb_open(&raw_odb, objects_dir.c_str()) == 0;
  Odb odb(raw_odb);
  bool missing = false;
  for (const git_oid& id : objects) {
    if (!written) break;  // the database did not open: nothing can be judged
    git_odb_object* object = nullptr;
    if (git_odb_read(&object, odb.get(), &id) == 0) {
      git_odb_object_free(object);
      continue;
    }
    missing = true;
    // A cut-short object file would pass for the object later and never be rewritten: drop it
    // (not when reading failed for want of memory or descriptors).
    const git_error* error = git_error_last();
    if (error && (error->klass == GIT_ERROR_OS || error->klass == GIT_ERROR_NOMEMORY)) continue;
    std::string hex = oid_hex(id);
    ::unlink((objects_dir / hex.substr(0, 2) / hex.substr(2)).c_str());
  }
  written = written && !missing;
  git_oid head_id;
  bool moved = git_reference_name_to_id(&head_id, repo, "HEAD") == 0 && git_oid_equal(&head_id, &commit_id);
  if (written && moved) return;
  if (moved) {
    git_reference* raw_head = nullptr;
    if (git_repository_head(&raw_head, repo) == 0) {
      Reference head(raw_head);
      if (parent) {
        git_reference* raw_back = nullptr;
        if (git_reference_set_target(&raw_back, head.get(), git_commit_id(parent), "revert unwritten commit") == 0) {
          git_reference_free(raw_back);
        }
      } else {
        git_reference_delete(head.get());
      }
    }
  }
  throw WrenError::generic(std::string(step) + ": " +
                           (written ? "HEAD did not move to the new commit" : "the commit was not written to disk"));
}

// Commits `tree_id` on HEAD with `parent` as its only parent; none when the tree is HEAD's. The
// tree is named by its id alone: it was just written, and the check after the commit reads it.
std::optional<git_oid> commit_tree(const GitService& service, git_repository* repo, const git_oid& tree_id,
                                   const git_commit* parent, const std::string& message, std::vector<git_oid> written,
                                   std::string_view commit_step) {
  if (parent && git_oid_equal(git_commit_tree_id(parent), &tree_id)) return std::nullopt;
  Signature author = commit_signature();
  Signature committer = service.committer_for(author.get());
  const git_oid* parents[] = {parent ? git_commit_id(parent) : nullptr};
  git_oid commit_id;
  check(git_commit_create_from_ids(&commit_id, repo, "HEAD", author.get(), committer.get(), nullptr,
                                   message.c_str(), &tree_id, parent ? 1 : 0, parents),
        commit_step);
  written.push_back(tree_id);
  verify_commit(repo, commit_id, parent, std::move(written), commit_step);
  return commit_id;
}

// The index is brought to the tree a commit just recorded; a tree that cannot be read leaves it.
void mirror_tree_in_index(git_repository* repo, const git_oid& tree_id) {
  git_tree* tree = nullptr;
  if (git_tree_lookup(&tree, repo, &tree_id) == 0) mirror_in_index(repo, Tree(tree).get());
}

// The index after a commit that changed the one entry `name` of `parent_tree`: when it held as
// many entries as that tree, only that entry is rewritten; otherwise it is rebuilt from the tree.
void mirror_one_in_index(git_repository* repo, const git_tree* parent_tree, const git_oid& tree_id,
                         const char* name, const git_oid& blob_id) {
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) < 0) return;
  Index index(raw);
  size_t held = parent_tree ? git_tree_entrycount(parent_tree) : 0;
  if (git_index_entrycount(index.get()) == held) {
    git_index_entry entry{};
    entry.mode = GIT_FILEMODE_BLOB;
    entry.id = blob_id;
    entry.path = name;
    if (git_index_add(index.get(), &entry) == 0) git_index_write(index.get());
    return;
  }
  mirror_tree_in_index(repo, tree_id);
}

// libgit2 words a write that met a full disk as whatever failed next ("object not found -
// failed to find pack entry"), so after a failed commit the file system itself is asked: no
// room for what was being recorded (and a small margin) means the disk was the cause.
bool lacks_space(const fs::path& dir, uint64_t needed) {
  constexpr uint64_t MARGIN = 1024 * 1024;
  struct statvfs info {};
  if (::statvfs(dir.c_str(), &info) != 0) return false;
  uint64_t available = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return available < needed + MARGIN;
}

// Runs a commit; a failure for want of space says so, with what failed after it.
template <typename Body>
auto telling_a_full_disk(const fs::path& dir, uint64_t needed, Body body) {
  try {
    return body();
  } catch (const WrenError& error) {
    std::string detail = error.display();
    bool enospc = detail.find(std::strerror(ENOSPC)) != std::string::npos;
    if (!enospc && !lacks_space(dir, needed)) throw;
    throw WrenError::generic("The disk is full: the version could not be recorded in the history (" + detail + ")");
  }
}

}  // namespace

bool is_history_file_name(std::string_view name) { return name.substr(0, 5) == ".wren"; }

void GitService::set_this_device(const history_pack::DeviceIdentity& device) {
  std::lock_guard<std::mutex> hold(device_mutex_);
  this_device_ = device;
}

std::optional<std::string> GitService::this_device_id() const {
  std::lock_guard<std::mutex> hold(device_mutex_);
  if (!this_device_) return std::nullopt;
  return this_device_->id;
}

Signature GitService::committer_for(const git_signature* author) const {
  std::lock_guard<std::mutex> hold(device_mutex_);
  return committer_on(author, this_device_);
}

std::string GitService::commit_file(const std::string& file_path, const std::string& message,
                                    const crypto::MasterKey* key, const std::string& workspace_root) {
  return commit_locked_in_folder(file_path, message, key, std::nullopt, workspace_root);
}

std::string GitService::commit_saved(const std::string& file_path, std::string_view bytes,
                                     const std::string& message, const crypto::MasterKey* key,
                                     const std::string& workspace_root) {
  return commit_locked_in_folder(file_path, message, key, bytes, workspace_root);
}

std::string GitService::commit_locked_in_folder(const std::string& file_path, const std::string& message,
                                                const crypto::MasterKey* key,
                                                std::optional<std::string_view> bytes,
                                                const std::string& workspace_root) {
  fs::path folder = note_folder(file_path);
  fs::path shadow_dir = shadow_dir_for(folder);
  // Made before the lock: the process-wide lock lives in the repository (creation is race-free).
  if (!fs::exists(shadow_dir / ".git")) open_shadow_repo(folder);
  return with_repo_locks({shadow_dir}, [&] {
    return telling_a_full_disk(shadow_dir, bytes ? bytes->size() : 0, [&] {
      seal_like_workspace_locked(folder, workspace_root, key);
      return commit_file_locked(file_path, message, key, bytes);
    });
  });
}

std::string GitService::commit_file_locked(const std::string& file_path, const std::string& message,
                                           const crypto::MasterKey* key,
                                           std::optional<std::string_view> bytes) {
  auto logger = log::logger("git_service");
  logger->info("Committing file: {} with message: {}", file_path, message);
  Repository repo = open_repo_for_file(file_path);
  fs::path relative = relative_path_in_repo(repo.get(), file_path);
  if (is_history_file_name(path_text(relative.filename()))) {
    // Such a note would replace the history's own files (the encryption marker) in the tree.
    throw WrenError::generic("Not recorded in the history: " + path_text(relative.filename()) +
                             " is a name the history keeps for itself");
  }
  // One reading of HEAD gives the mode, the base tree and the parent.
  Commit parent = head_commit(repo.get());
  Tree head = tree_of_commit(parent.get());
  auto marker = active_marker(repo.get(), parent.get());
  const crypto::MasterKey* sealing_key = marker ? &require_key(*marker, key) : nullptr;

  std::string read_now;
  if (!bytes) {
    read_now = file_io::read_file(file_path);
    bytes = read_now;
  }
  std::vector<git_oid> written;
  git_oid blob_id = write_blob(repo.get(), *bytes, sealing_key,
                               sealing_key ? "Failed to write encrypted blob" : "Failed to write blob", written);
  TreeBuilder builder = tree_builder(repo.get(), head.get(), "Failed to build tree");
  check(git_treebuilder_insert(nullptr, builder.get(), relative.c_str(), &blob_id, GIT_FILEMODE_BLOB),
        sealing_key ? "Failed to insert encrypted blob into tree" : "Failed to insert blob into tree");
  git_oid tree_id;
  check(git_treebuilder_write(&tree_id, builder.get()), "Failed to write tree");

  auto commit_id = commit_tree(*this, repo.get(), tree_id, parent.get(), message, std::move(written), "Failed to create commit");
  if (!commit_id) {
    logger->debug("Skipping commit for {}: tree unchanged since HEAD", file_path);
    return oid_hex(*git_commit_id(parent.get()));
  }
  mirror_one_in_index(repo.get(), head.get(), tree_id, relative.c_str(), blob_id);
  file_log_path_index::record_commit(repo.get(), parent ? git_commit_id(parent.get()) : nullptr, *commit_id,
                                     relative.native());
  return oid_hex(*commit_id);
}

bool GitService::commit_all(git_repository* repo, const std::string& message, const crypto::MasterKey* key,
                            const fs::path& workspace_root) const {
  return telling_a_full_disk(git_repository_commondir(repo), 0, [&] {
    const char* workdir = git_repository_workdir(repo);
    if (workdir && !workspace_root.empty() &&
        seal_like_workspace_locked(canonicalize(workdir, "canonicalize"), workspace_root.string(), key)) {
      // The sealed history arrived in a new pack, written through another handle.
      git_odb* raw_odb = nullptr;
      check(git_repository_odb(&raw_odb, repo), "odb");
      Odb odb(raw_odb);
      check(git_odb_refresh(odb.get()), "odb refresh");
    }
    Commit parent = head_commit(repo);
    std::vector<git_oid> written;
    git_oid tree_id = stage_folder(repo, parent.get(), key, written);
    if (!commit_tree(*this, repo, tree_id, parent.get(), message, std::move(written), "commit")) return false;
    mirror_tree_in_index(repo, tree_id);
    return true;
  });
}

int stage_path_filter(const char* path, const char* /*matched_pathspec*/, void* /*payload*/) {
  std::string_view relative(path);
  if (!is_tracked_document_path(relative) || is_history_file_name(relative)) return 1;
  // Deeper documents belong to their own folder's shadow repository.
  return relative.find('/') == std::string_view::npos ? 0 : 1;
}

namespace {

bool is_ignored(git_repository* repo, const std::string& name) {
  int ignored = 0;
  return git_ignore_path_is_ignored(&ignored, repo, name.c_str()) == 0 && ignored;
}

}  // namespace

git_oid stage_folder(git_repository* repo, const git_commit* head_commit, const crypto::MasterKey* key,
                     std::vector<git_oid>& written) {
  Tree head = tree_of_commit(head_commit);
  auto marker = active_marker(repo, head_commit);
  const crypto::MasterKey* sealing_key = marker ? &require_key(*marker, key) : nullptr;
  TreeBuilder builder = tree_builder(repo, head.get(), "treebuilder");
  const char* workdir = git_repository_workdir(repo);
  if (!workdir) throw WrenError::generic("shadow repo has no working directory");

  std::set<std::string> staged;
  std::error_code error;
  fs::directory_iterator entries(workdir, error);
  if (error) throw WrenError::io(error);
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) throw WrenError::io(error);
    // An entry that vanished since the listing (a save renaming its temporary file, a note
    // deleted meanwhile) is simply not in the folder any more.
    fs::file_status status = entries->symlink_status(error);
    if (error == std::errc::no_such_file_or_directory) continue;
    if (error) throw WrenError::io(error);
    if (!fs::is_regular_file(status)) continue;
    std::string name = path_text(entries->path().filename());
    if (stage_path_filter(name.c_str(), nullptr, nullptr) != 0) continue;
    // An ignored document is left out; a plain history keeps updating one it already holds.
    bool held = head && git_tree_entry_byname(head.get(), name.c_str());
    if (is_ignored(repo, name) && (sealing_key || !held)) continue;
    auto bytes = file_io::read_file_if_exists(entries->path().string());
    if (!bytes) continue;
    git_oid blob_id = write_blob(repo, *bytes, sealing_key, sealing_key ? "write encrypted blob" : "write blob", written);
    check(git_treebuilder_insert(nullptr, builder.get(), name.c_str(), &blob_id, GIT_FILEMODE_BLOB),
          "insert " + name);
    staged.insert(name);
  }
  if (error) throw WrenError::io(error);

  if (head) {
    // Documents gone from the folder leave the tree; other entries (the marker) stay.
    size_t count = git_tree_entrycount(head.get());
    for (size_t i = 0; i < count; ++i) {
      std::string name = git_tree_entry_name(git_tree_entry_byindex(head.get(), i));
      if (stage_path_filter(name.c_str(), nullptr, nullptr) != 0 || staged.count(name)) continue;
      check(git_treebuilder_remove(builder.get(), name.c_str()), "remove " + name);
    }
  }
  git_oid tree_id;
  check(git_treebuilder_write(&tree_id, builder.get()), sealing_key ? "write tree" : "write_tree");
  return tree_id;
}

namespace {

// libgit2 1.5 leaks when git_index_read_tree refuses an entry; only crafted trees hold one.
bool index_can_hold(const git_tree* tree) {
  for (size_t i = 0, n = git_tree_entrycount(tree); i < n; ++i) {
    const git_tree_entry* entry = git_tree_entry_byindex(tree, i);
    std::string_view name = git_tree_entry_name(entry);
    if (git_tree_entry_type(entry) != GIT_OBJECT_BLOB || name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string_view::npos || strcasecmp(name.data(), ".git") == 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

void mirror_in_index(git_repository* repo, const git_tree* tree) {
  if (!index_can_hold(tree)) return;
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) < 0) return;
  Index index(raw);
  if (git_index_read_tree(index.get(), tree) == 0) git_index_write(index.get());
}

git_oid stage_all(git_repository* repo, const crypto::MasterKey* key) {
  Commit head = head_commit(repo);
  std::vector<git_oid> written;
  return stage_folder(repo, head.get(), key, written);
}

}  // namespace wren::git_service

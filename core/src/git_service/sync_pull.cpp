// Pull: a folder the remote only moved ahead of is fast-forwarded; one where both sides moved is
// reconciled without merging text, the remote's version of a file changed on both sides kept
// beside the local one as a conflicted copy.
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include "crypto/blob.hpp"
#include "error.hpp"
#include "file_io.hpp"
#include "git_service/folder_key.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"
#include "log.hpp"
#include "path_util.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
using crypto::marker::EncryptionMarker;
namespace {

constexpr std::string_view NO_KEY = SYNC_NO_KEY;

void sync_check(int rc) {
  if (rc < 0) fail_sync(rc);
}

Commit sync_lookup_commit(git_repository* repo, const git_oid& id) {
  git_commit* raw = nullptr;
  git_error_clear();
  sync_check(git_commit_lookup(&raw, repo, &id));
  return Commit(raw);
}

Tree commit_tree_of(const git_commit* commit) {
  git_tree* raw = nullptr;
  git_error_clear();
  sync_check(git_commit_tree(&raw, commit));
  return Tree(raw);
}

fs::path work_folder(git_repository* repo) {
  const char* workdir = git_repository_workdir(repo);
  if (!workdir) throw WrenError::generic("shadow repo has no working directory");
  return fs::path(workdir);
}

// Pull writes and deletes only plain names directly in the folder: nothing nested, nothing
// hidden (".git", the marker), nothing the history keeps for itself.
bool is_pullable_name(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         name[0] != '.' && path_util::is_valid_utf8(name) && !is_history_file_name(name);
}

bool is_regular_mode(git_filemode_t mode) { return mode == GIT_FILEMODE_BLOB || mode == GIT_FILEMODE_BLOB_EXECUTABLE; }

void warn_skipped(const fs::path& folder, std::string_view name, std::string_view why) {
  log::logger("git_service")->warn("Sync left {} in {} alone: {}", path_util::lossy_utf8(name),
                                   path_util::lossy_utf8(folder.native()), why);
}

// Writes the file whole unless something other than a regular file stands at its name (a
// link is never written through); answers whether it was written.
bool write_pulled_file(const fs::path& folder, const std::string& name, std::string_view bytes) {
  fs::path path = folder / name;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    warn_skipped(folder, name, "not a regular file");
    return false;
  }
  file_io::write_document(path.string(), bytes);
  return true;
}

// Deletes the file when it is a regular file (a link is left, and so is its target).
bool delete_pulled_file(const fs::path& folder, const std::string& name) {
  fs::path path = folder / name;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return true;
  if (!S_ISREG(info.st_mode)) {
    warn_skipped(folder, name, "not a regular file");
    return false;
  }
  ::unlink(path.c_str());
  return true;
}

// A link counts, dangling or not.
bool anything_stands_at(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A file's bytes at a commit, opened when the commit lies in `marker`'s encrypted span; none
// when the entry is missing, unreadable, or not a regular file.
std::optional<std::string> tree_file_bytes(git_repository* repo, const git_tree* tree, const std::string& path,
                                           const std::optional<EncryptionMarker>& marker, const git_oid& commit,
                                           const crypto::MasterKey* key) {
  const git_tree_entry* entry = git_tree_entry_byname(tree, path.c_str());
  if (!entry || git_tree_entry_type(entry) != GIT_OBJECT_BLOB || !is_regular_mode(git_tree_entry_filemode(entry))) {
    return std::nullopt;
  }
  git_blob* raw = nullptr;
  if (git_blob_lookup(&raw, repo, git_tree_entry_id(entry)) != 0) return std::nullopt;
  Blob blob(raw);
  std::string bytes(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                    static_cast<size_t>(git_blob_rawsize(blob.get())));
  if (!marker || !crypto::marker::commit_is_sealed(repo, *marker, commit)) return bytes;
  if (!key) throw WrenError::generic(std::string(NO_KEY));
  crypto::marker::check_key(*marker, *key);
  return crypto::blob::open(bytes, *key);
}

struct PulledFile {
  std::string name;
  std::string bytes;
};

// Every file the folder gets from the commit, read (and opened) before anything is written.
std::vector<PulledFile> read_commit_files(git_repository* repo, const git_commit* commit, const git_tree* tree,
                                          const crypto::MasterKey* key) {
  // The commit's own marker says whether its bytes are sealed.
  auto marker = crypto::marker::read_marker_at(repo, commit);
  std::vector<PulledFile> files;
  for (size_t i = 0, n = git_tree_entrycount(tree); i < n; ++i) {
    std::string name = git_tree_entry_name(git_tree_entry_byindex(tree, i));
    if (!is_pullable_name(name)) continue;
    auto bytes = tree_file_bytes(repo, tree, name, marker, *git_commit_id(commit), key);
    if (bytes) files.push_back({std::move(name), std::move(*bytes)});
  }
  return files;
}

std::vector<std::string> pullable_only(std::vector<std::string> paths) {
  std::erase_if(paths, [](const std::string& path) { return !is_pullable_name(path); });
  return paths;
}

// Points the branch at `target` (none: deletes it) with the reflog message.
void point_branch(git_repository* repo, const std::string& ref_name, const std::optional<git_oid>& target) {
  git_reference* raw = nullptr;
  git_error_clear();
  if (!target) {
    if (git_reference_lookup(&raw, repo, ref_name.c_str()) == 0) {
      Reference ref(raw);
      git_reference_delete(ref.get());
    }
    return;
  }
  sync_check(git_reference_create(&raw, repo, ref_name.c_str(), &*target, 1, "sync: fast-forward"));
  git_reference_free(raw);
}

std::optional<git_oid> branch_target(git_repository* repo, const std::string& ref_name) {
  git_oid id;
  if (git_reference_name_to_id(&id, repo, ref_name.c_str()) != 0) return std::nullopt;
  return id;
}

// What a fast-forward does to the folder, decided from the two tips and the files as they
// stand before anything moves. A file takes the new tip's bytes, or leaves, only while it still
// holds the old tip's: anything else is the user's (never recorded, ignored, changed since) and
// stays, the remote's version beside it as a conflicted copy.
struct FastForwardPlan {
  std::vector<PulledFile> writes;
  std::vector<PulledFile> copies;
  std::vector<std::string> deletes;
};

// What stands at a name in the folder: nothing, a regular file's bytes, or something else.
struct LocalEntry {
  bool present = false;
  std::optional<std::string> bytes;  // none for a link, a folder, or a file that just went
};

LocalEntry local_entry(const fs::path& folder, const std::string& name) {
  struct stat info {};
  if (::lstat((folder / name).c_str(), &info) != 0) return {};
  if (!S_ISREG(info.st_mode)) return {true, std::nullopt};
  return {true, file_io::read_file_if_exists((folder / name).string())};
}

FastForwardPlan plan_fast_forward(git_repository* repo, const git_commit* old_tip, const git_tree* old_tree,
                                  std::vector<PulledFile> incoming, const git_tree* new_tree, const fs::path& folder,
                                  const crypto::MasterKey* key) {
  auto old_marker = old_tip ? crypto::marker::read_marker_at(repo, old_tip) : std::nullopt;
  auto holds_old_tip = [&](const LocalEntry& local, const std::string& name) {
    if (!old_tree || !local.bytes) return false;
    return tree_file_bytes(repo, old_tree, name, old_marker, *git_commit_id(old_tip), key) == local.bytes;
  };
  FastForwardPlan plan;
  for (auto& file : incoming) {
    LocalEntry local = local_entry(folder, file.name);
    // Something other than a file is left by the write itself, with a warning.
    bool users_own = local.bytes && *local.bytes != file.bytes && !holds_old_tip(local, file.name);
    (users_own ? plan.copies : plan.writes).push_back(std::move(file));
  }
  for (size_t i = 0, n = old_tree ? git_tree_entrycount(old_tree) : 0; i < n; ++i) {
    std::string name = git_tree_entry_name(git_tree_entry_byindex(old_tree, i));
    if (!is_pullable_name(name) || git_tree_entry_byname(new_tree, name.c_str())) continue;
    LocalEntry local = local_entry(folder, name);
    if (!local.present) continue;
    if (holds_old_tip(local, name)) {
      plan.deletes.push_back(name);
    } else {
      warn_skipped(folder, name, "the remote deleted it, but it is not the version the history holds");
    }
  }
  return plan;
}

// What a fast-forward or a reconciliation did to the folder.
struct Pulled {
  std::vector<std::string> written;
  std::vector<std::string> copies;
  std::vector<std::string> moved_own;
};

// The note a conflicted copy's name was made from ("plan (conflicted copy …).md": "plan.md").
std::optional<std::string> copied_note(std::string_view name) {
  size_t mark = name.find(" (conflicted copy ");
  size_t dot = name.rfind('.');
  if (mark == std::string_view::npos || mark == 0 || dot == std::string_view::npos || dot < mark) return std::nullopt;
  return std::string(name.substr(0, mark)) + std::string(name.substr(dot));
}

// The arriving copies that hold exactly what their note held here before the pull: another
// device kept this device's text aside and its own in the note.
std::vector<std::string> copies_of_own_text(git_repository* repo, const git_commit* old_tip, const git_tree* old_tree,
                                            const std::vector<PulledFile>& arriving, const crypto::MasterKey* key) {
  std::vector<std::string> moved;
  if (!old_tip || !old_tree) return moved;
  auto old_marker = crypto::marker::read_marker_at(repo, old_tip);
  for (const auto& file : arriving) {
    auto note = copied_note(file.name);
    if (!note || git_tree_entry_byname(old_tree, file.name.c_str())) continue;
    auto held = tree_file_bytes(repo, old_tree, *note, old_marker, *git_commit_id(old_tip), key);
    if (held && *held == file.bytes) moved.push_back(file.name);
  }
  std::sort(moved.begin(), moved.end());
  return moved;
}

Pulled fast_forward(git_repository* repo, const git_oid& remote_target, const crypto::MasterKey* master) {
  const std::optional<git_oid> remote_id = remote_target;
  const std::string ref_name = "refs/heads/" + current_branch_name(repo);
  Commit old_tip = head_commit(repo);
  Tree old_tree = head_tree(repo);
  Commit remote = sync_lookup_commit(repo, *remote_id);
  Tree remote_tree = commit_tree_of(remote.get());
  const fs::path folder = work_folder(repo);

  // Everything is read, and sealed files opened, before the branch moves.
  FastForwardPlan plan =
      plan_fast_forward(repo, old_tip.get(), old_tree.get(), read_commit_files(repo, remote.get(), remote_tree.get(), master),
                        remote_tree.get(), folder, master);

  std::optional<git_oid> old_target = branch_target(repo, ref_name);
  Pulled result;
  result.moved_own = copies_of_own_text(repo, old_tip.get(), old_tree.get(), plan.writes, master);
  point_branch(repo, ref_name, remote_id);
  git_error_clear();
  sync_check(git_repository_set_head(repo, ref_name.c_str()));
  std::set<std::string> written;
  try {
    for (const auto& file : plan.writes) {
      if (write_pulled_file(folder, file.name, file.bytes)) written.insert(file.name);
    }
    for (const auto& file : plan.copies) {
      std::string name = conflicted_copy_name(folder, file.name);
      if (write_pulled_file(folder, name, file.bytes)) result.copies.push_back(name);
    }
  } catch (...) {
    // The folder did not take the remote's files: the branch goes back to what it holds.
    point_branch(repo, ref_name, old_target);
    throw;
  }
  mirror_in_index(repo, remote_tree.get());
  for (const auto& name : plan.deletes) {
    if (delete_pulled_file(folder, name)) written.insert(name);
  }
  // Listed: what the folder now holds from the remote, and what left it.
  for (const auto& path : pullable_only(changed_paths(repo, old_tree.get(), remote_tree.get()))) {
    if (written.count(path)) result.written.push_back(path);
  }
  std::sort(result.copies.begin(), result.copies.end());
  return result;
}

std::optional<EncryptionMarker> active_marker_of(git_repository* repo, const git_commit* commit) {
  auto marker = crypto::marker::read_marker_at(repo, commit);
  if (marker && crypto::marker::is_active(*marker)) return marker;
  return std::nullopt;
}

Pulled reconcile_divergence(const GitService& service, git_repository* repo, const git_oid& remote_target,
                            const crypto::MasterKey* master) {
  Commit local = head_commit(repo);
  if (!local) throw WrenError::generic("no local HEAD to reconcile");
  const std::optional<git_oid> remote_id = remote_target;
  Commit remote = sync_lookup_commit(repo, *remote_id);

  git_oid base_id;
  std::optional<git_oid> base;
  if (git_merge_base(&base_id, repo, git_commit_id(local.get()), &*remote_id) == 0) base = base_id;
  auto local_marker = crypto::marker::read_marker_at(repo, local.get());
  auto remote_marker = crypto::marker::read_marker_at(repo, remote.get());
  // Histories that share nothing are reconciled too: every file both hold differently keeps
  // the remote's version beside this device's as a conflicted copy, so nothing is lost.

  Tree base_tree;
  if (base) {
    git_commit* raw = nullptr;
    if (git_commit_lookup(&raw, repo, &*base) == 0) {
      Commit base_commit(raw);
      git_tree* tree = nullptr;
      if (git_commit_tree(&tree, base_commit.get()) == 0) base_tree.reset(tree);
    }
  }
  Tree local_tree = commit_tree_of(local.get());
  Tree remote_tree = commit_tree_of(remote.get());
  std::vector<std::string> local_changes = changed_paths(repo, base_tree.get(), local_tree.get());
  std::vector<std::string> remote_changes = pullable_only(changed_paths(repo, base_tree.get(), remote_tree.get()));
  const fs::path folder = work_folder(repo);

  // Every remote file is read and opened before the first write, so a missing or wrong key
  // leaves the folder as it was.
  enum class Action { Take, Copy, Delete };
  struct Step {
    std::string path;
    Action action;
    std::string bytes;
  };
  std::vector<Step> steps;
  for (const auto& path : remote_changes) {
    const git_tree_entry* entry = git_tree_entry_byname(remote_tree.get(), path.c_str());
    if (entry && !is_regular_mode(git_tree_entry_filemode(entry))) {
      warn_skipped(folder, path, "the remote holds it as something other than a file");
      continue;
    }
    auto theirs = tree_file_bytes(repo, remote_tree.get(), path, remote_marker, *remote_id, master);
    bool ours_changed = std::binary_search(local_changes.begin(), local_changes.end(), path);
    if (theirs && !ours_changed) {
      steps.push_back({path, Action::Take, std::move(*theirs)});
    } else if (theirs) {
      auto ours = tree_file_bytes(repo, local_tree.get(), path, local_marker, *git_commit_id(local.get()), master);
      if (!ours || *ours != *theirs) steps.push_back({path, Action::Copy, std::move(*theirs)});
    } else if (!ours_changed) {
      steps.push_back({path, Action::Delete, {}});
    }
  }

  Pulled result;
  std::vector<PulledFile> taken;
  for (const auto& step : steps) {
    if (step.action == Action::Take) taken.push_back({step.path, step.bytes});
  }
  result.moved_own = copies_of_own_text(repo, local.get(), local_tree.get(), taken, master);
  for (const auto& step : steps) {
    switch (step.action) {
      case Action::Take:
        if (write_pulled_file(folder, step.path, step.bytes)) result.written.push_back(step.path);
        break;
      case Action::Copy: {
        std::string name = conflicted_copy_name(folder, step.path);
        if (write_pulled_file(folder, name, step.bytes)) result.copies.push_back(name);
        break;
      }
      case Action::Delete:
        if (delete_pulled_file(folder, step.path)) result.written.push_back(step.path);
        break;
    }
  }

  // A merge never keeps in plain what the remote keeps sealed: it carries the remote's marker.
  bool remote_rules = active_marker_of(repo, remote.get()) && !active_marker_of(repo, local.get());
  std::vector<git_oid> written_blobs;
  git_oid tree_id = stage_folder(repo, remote_rules ? remote.get() : local.get(), master, written_blobs);
  git_tree* raw_tree = nullptr;
  git_error_clear();
  sync_check(git_tree_lookup(&raw_tree, repo, &tree_id));
  Tree merged(raw_tree);
  Signature author = commit_signature();
  Signature committer = service.committer_for(author.get());
  std::string message = result.copies.empty()
                            ? std::string("Sync: merged remote changes")
                            : fmt::format("Sync: merged remote changes, {} conflicted cop{}", result.copies.size(),
                                          result.copies.size() == 1 ? "y" : "ies");
  const git_commit* parents[] = {local.get(), remote.get()};
  git_oid merge_id;
  git_error_clear();
  sync_check(git_commit_create(&merge_id, repo, "HEAD", author.get(), committer.get(), nullptr, message.c_str(),
                               merged.get(), 2, parents));
  mirror_in_index(repo, merged.get());
  std::sort(result.written.begin(), result.written.end());
  std::sort(result.copies.begin(), result.copies.end());
  return result;
}

std::string two_digits(int value) { return fmt::format("{:02}", value); }

}  // namespace

std::string conflicted_copy_name(const fs::path& folder, std::string_view file_path) {
  std::string name = path_util::final_component(file_path).value_or("");
  auto ext = path_util::extension(name);
  std::string stem = ext ? name.substr(0, name.size() - ext->size() - 1) : name;
  if (stem.empty() || !path_util::is_valid_utf8(stem)) stem = "note";
  std::string extension = ext && !ext->empty() && path_util::is_valid_utf8(*ext) ? *ext : "md";

  std::time_t now = std::time(nullptr);
  int64_t offset_minutes = 0;
  git_signature* probe = nullptr;
  if (git_signature_now(&probe, "wren", "wren@invalid") == 0) {
    offset_minutes = probe->when.offset;
    git_signature_free(probe);
  }
  std::time_t local = now + static_cast<std::time_t>(offset_minutes * 60);
  std::tm parts{};
  gmtime_r(&local, &parts);
  std::string stamp = fmt::format("{:04}-{}-{} {}{}", parts.tm_year + 1900, two_digits(parts.tm_mon + 1),
                                  two_digits(parts.tm_mday), two_digits(parts.tm_hour), two_digits(parts.tm_min));
  std::string base = fmt::format("{} (conflicted copy {})", stem, stamp);
  std::string candidate = base + "." + extension;
  if (!anything_stands_at(folder / candidate)) return candidate;
  for (int n = 2; n <= 999; ++n) {
    candidate = fmt::format("{} {}.{}", base, n, extension);
    if (!anything_stands_at(folder / candidate)) return candidate;
  }
  return fmt::format("{} {}.{}", base, static_cast<int64_t>(now), extension);
}

std::vector<std::string> changed_paths(git_repository* /*repo*/, const git_tree* old_tree, const git_tree* new_tree) {
  // A folder's history is flat: its entries are the folder's own files. Comparing them by name,
  // mode and id gives what a tree diff gives for such trees, and stays sound for crafted ones
  // (nested names, "..") that a diff would walk into.
  std::map<std::string, std::pair<git_filemode_t, git_oid>> old_entries;
  if (old_tree) {
    for (size_t i = 0, n = git_tree_entrycount(old_tree); i < n; ++i) {
      const git_tree_entry* entry = git_tree_entry_byindex(old_tree, i);
      old_entries[git_tree_entry_name(entry)] = {git_tree_entry_filemode(entry), *git_tree_entry_id(entry)};
    }
  }
  std::set<std::string> changed;
  if (new_tree) {
    for (size_t i = 0, n = git_tree_entrycount(new_tree); i < n; ++i) {
      const git_tree_entry* entry = git_tree_entry_byindex(new_tree, i);
      std::string name = git_tree_entry_name(entry);
      auto old = old_entries.find(name);
      if (old == old_entries.end() || old->second.first != git_tree_entry_filemode(entry) ||
          !git_oid_equal(&old->second.second, git_tree_entry_id(entry))) {
        changed.insert(path_util::lossy_utf8(name));
      }
      if (old != old_entries.end()) old_entries.erase(old);
    }
  }
  for (const auto& [name, unused] : old_entries) changed.insert(path_util::lossy_utf8(name));
  return {changed.begin(), changed.end()};
}

void commit_before_sync(const GitService& service, git_repository* repo, const crypto::MasterKey* key,
                        const fs::path& workspace_root) {
  service.commit_all(repo, std::string(AUTO_SAVE_BEFORE_SYNC), key, workspace_root);
}

FolderPull pull_folder(const GitService& service, git_repository* repo, const std::string& url, const std::string& token,
                       const fs::path& workspace_root, const fs::path& relative_folder, const crypto::MasterKey* key) {
  commit_before_sync(service, repo, key, workspace_root);
  SyncStatus fetched = fetch_folder(repo, url, token, relative_folder);
  const std::string folder_key_text = folder_key(relative_folder);
  FolderPull pull;
  auto remote_id = remote_tracking_target(repo, folder_key_text);
  RemoteStanding standing = remote_standing(repo, folder_key_text);
  if (standing == RemoteStanding::SealedOverClear) throw RemoteSealedFirst{};
  if (standing == RemoteStanding::ClearUnderSeal) {
    // What others added in the clear comes in as its sealed copy, never as it is.
    SealedRemote sealed = seal_plain_remote(repo, *remote_id, key);
    fetched.state = sealed.held ? SyncState::Ahead : SyncState::Diverged;
    if (!sealed.held) remote_id = crypto::marker::enable_marker_commits(repo, *key, &sealed.copy);
  }
  Pulled pulled;
  if (fetched.state == SyncState::Diverged) {
    pulled = reconcile_divergence(service, repo, *remote_id, key);
  } else if (fetched.state == SyncState::Behind) {
    pulled = fast_forward(repo, *remote_id, key);
  }
  pull.files_updated = std::move(pulled.written);
  pull.conflicted_copies = std::move(pulled.copies);
  pull.moved_own_text = std::move(pulled.moved_own);
  pull.status = folder_status(repo, folder_key_text);
  return pull;
}

namespace {

PullResult pull_workspace(GitService& service, const SyncTarget& target, const std::string& token,
                          const crypto::MasterKey* key) {
  PullResult result;
  SyncAccumulator folders;
  for_each_sync_folder(service, target.root, service.sync_folders(target.root, target.url, token, true).present,
                       [&](git_repository* repo, const fs::path& relative) {
                         FolderPull pull = pull_folder(service, repo, target.url, token, target.root, relative, key);
                         for (const auto& name : pull.files_updated) result.files_updated.push_back(join_repo_path(relative, name));
                         for (const auto& name : pull.conflicted_copies) {
                           result.conflicted_copies.push_back(join_repo_path(relative, name));
                         }
                         for (const auto& name : pull.moved_own_text) {
                           result.moved_own_text.push_back(join_repo_path(relative, name));
                         }
                         folders.add(pull.status);
                       });
  std::sort(result.files_updated.begin(), result.files_updated.end());
  std::sort(result.conflicted_copies.begin(), result.conflicted_copies.end());
  std::sort(result.moved_own_text.begin(), result.moved_own_text.end());
  result.state = service.workspace_sync_status(folders, target.root).state;
  return result;
}

}  // namespace

PullResult GitService::sync_pull(const std::string& workspace_root, const std::string& token,
                                 const crypto::MasterKey* key) {
  auto target = sync_target(*this, workspace_root, token);
  if (!target) return PullResult{SyncState::NoRemote, {}, {}, {}};
  return joining_the_seal(*this, target->root, key, [&] { return pull_workspace(*this, *target, token, key); });
}

}  // namespace wren::git_service

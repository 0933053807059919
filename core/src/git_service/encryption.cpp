// Turning history encryption on and off for a whole workspace, one key for every folder. Each
// folder's sealed history is written as objects first and its branch moved once, so a folder
// is either as it was or sealed and marked; a rerun with the same key finishes the rest.
#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "error.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"
#include "git_service/object_store.hpp"
#include "git_service/seal_history.hpp"
#include "git_service/seal_imported.hpp"
#include "log.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace marker = crypto::marker;
namespace {

constexpr std::string_view SEAL_REFLOG_MESSAGE = "seal history under workspace encryption";
constexpr std::string_view DETACHED = "shadow repo HEAD is detached; refusing to rewrite history";
constexpr std::string_view ASK_EARLIER_CODE =
    "This workspace was encrypted before. Enter its recovery code to turn encryption on again.";

// The branch HEAD names (it may not exist yet); a detached HEAD is refused.
std::string head_branch(git_repository* repo) {
  git_reference* raw = nullptr;
  check(git_reference_lookup(&raw, repo, "HEAD"), "head");
  Reference head(raw);
  if (git_reference_type(head.get()) != GIT_REFERENCE_SYMBOLIC) throw WrenError::generic(std::string(DETACHED));
  return git_reference_symbolic_target(head.get());
}

Tree commit_tree_of(git_repository* repo, const git_oid& commit_id) {
  git_commit* raw_commit = nullptr;
  check(git_commit_lookup(&raw_commit, repo, &commit_id), "find commit");
  Commit commit(raw_commit);
  git_tree* raw_tree = nullptr;
  check(git_commit_tree(&raw_tree, commit.get()), "commit tree");
  return Tree(raw_tree);
}

// The workspace's sync remote is the root repository's "origin". Read as one configuration
// value: libgit2 1.5's remote lookup leaks what its configuration regex matches.
bool has_sync_remote(git_repository* root_repo) {
  git_config* raw = nullptr;
  if (git_repository_config(&raw, root_repo) < 0) return false;
  Config config(raw);
  git_buf url = GIT_BUF_INIT;
  bool found = git_config_get_string_buf(&url, config.get(), "remote.origin.url") == 0;
  git_buf_dispose(&url);
  return found;
}

bool is_active(const std::optional<marker::EncryptionMarker>& found) { return found && marker::is_active(*found); }

// Counts sealed versions against the versions still readable when the run began; saves made
// meanwhile only ever raise the total.
class ProgressCount {
 public:
  ProgressCount(uint32_t total, const std::function<void(const SealingProgress&)>& report)
      : progress_{0, total}, report_(report) {}
  void version_sealed() {
    ++progress_.sealed;
    progress_.total = std::max(progress_.total, progress_.sealed);
    if (report_) report_(progress_);
  }

 private:
  SealingProgress progress_;
  const std::function<void(const SealingProgress&)>& report_;
};


}  // namespace

void drop_unreachable_objects(git_repository* repo) {
  if (Tree head = head_tree(repo)) mirror_in_index(repo, head.get());
  keep_only(repo, write_reachable_pack(repo, reference_targets(repo)));
}

bool history_is_encrypted(git_repository* repo) { return is_active(marker::read_marker(repo)); }

std::vector<fs::path> encryption_folders(const fs::path& canonical_root) {
  std::vector<fs::path> folders;
  for (auto& folder : tracked_folders(canonical_root)) {
    if (folder != canonical_root) folders.push_back(std::move(folder));
  }
  folders.push_back(canonical_root);
  return folders;
}

EncryptionPreflight GitService::encryption_preflight(const std::string& workspace_root) const {
  fs::path root = canonicalize(workspace_root, "canonicalize");
  EncryptionPreflight preflight;
  for (const auto& folder : tracked_folders(root)) {
    if (std::optional<Repository> repo = open_if_present(folder)) {
      preflight.versions_to_reseal += static_cast<uint32_t>(marker::commit_count(repo->get()));
    }
  }
  std::optional<Repository> root_repo = open_if_present(root);
  if (!root_repo || !has_sync_remote(root_repo->get())) return preflight;
  for_each_history(encryption_folders(root), [&](const fs::path&, git_repository* repo) {
    git_reference_iterator* raw_iterator = nullptr;
    if (git_reference_iterator_glob_new(&raw_iterator, repo, "refs/remotes/wren/*") < 0) return true;
    ReferenceIterator iterator(raw_iterator);
    const char* name = nullptr;
    preflight.already_pushed = git_reference_next_name(&name, iterator.get()) == 0;
    return !preflight.already_pushed;
  });
  return preflight;
}

crypto::MasterKey GitService::enable_encryption(const std::string& workspace_root) const {
  fs::path root = canonicalize(workspace_root, "canonicalize");
  bool any_marker = false;
  bool all_active = true;
  for (const auto& folder : encryption_folders(root)) {
    std::optional<Repository> repo = open_if_present(folder);
    auto found = repo ? marker::read_marker(repo->get()) : std::nullopt;
    any_marker = any_marker || found.has_value();
    all_active = all_active && is_active(found);
  }
  if (any_marker && all_active) throw WrenError::generic("This workspace already has encryption enabled");
  // One key per workspace: a workspace that had one gets it back, never a second, and so does
  // one that another device sealed.
  if (any_marker) throw WrenError::generic(std::string(ASK_EARLIER_CODE));
  if (seal_beyond_this_device(root)) throw WrenError::generic(std::string(LOCKED));
  return crypto::MasterKey::generate();
}

void GitService::check_encryption_key(const std::string& workspace_root, const crypto::MasterKey& key) const {
  fs::path root = canonicalize(workspace_root, "canonicalize");
  for (const auto& folder : encryption_folders(root)) {
    std::optional<Repository> repo = open_if_present(folder);
    if (!repo) continue;
    if (auto found = marker::read_marker(repo->get())) marker::check_key(*found, key);
    head_branch(repo->get());
  }
}

void GitService::seal_folder_locked(const fs::path& folder, const crypto::MasterKey& key,
                                    const std::function<void()>& on_commit) const {
  auto logger = log::logger("git_service");
  // A handle of its own: its new objects stay in memory until they are packed.
  Repository repo = open_shadow_repo(folder);
  auto found = marker::read_marker(repo.get());
  if (found) marker::check_key(*found, key);
  if (is_active(found)) {
    // Sealed before; a run cut short after the move may have left the replaced objects.
    drop_unreachable_objects(repo.get());
    return;
  }
  std::string branch = head_branch(repo.get());
  write_objects_to_memory(repo.get());
  marker::HistorySealer sealer(repo.get(), key, found.has_value(), on_commit);
  marker::SealedHistory sealed = sealer.seal_history();
  git_oid tip = marker::enable_marker_commits(repo.get(), key, sealed.tip ? &*sealed.tip : nullptr);

  ReferenceTargets targets = reference_targets(repo.get(), {branch});
  targets.commits.push_back(tip);
  ReachablePack pack = write_reachable_pack(repo.get(), targets);
  git_reference* raw_moved = nullptr;
  if (git_reference_create(&raw_moved, repo.get(), branch.c_str(), &tip, 1, std::string(SEAL_REFLOG_MESSAGE).c_str()) < 0) {
    throw WrenError::generic(fmt::format("move {}: {}", branch, last_git_error()));
  }
  git_reference_free(raw_moved);
  Tree tip_tree = commit_tree_of(repo.get(), tip);
  mirror_in_index(repo.get(), tip_tree.get());
  keep_only(repo.get(), pack);
  logger->info("Sealed {} commits of {} under workspace encryption", sealed.rewritten, folder.string());
}

void GitService::seal_imported_locked(const fs::path& canonical_root, const crypto::MasterKey& key) const {
  if (!fs::exists(imported_dir_for(canonical_root) / "HEAD")) return;
  // A handle of its own: its new objects stay in memory until they are packed.
  Repository repo = open_imported_repo(canonical_root);
  write_objects_to_memory(repo.get());
  std::set<std::string> moved = seal_device_refs(repo.get(), key, {});
  log::logger("git_service")->info("Sealed {} imported histories under workspace encryption", moved.size());
}

uint32_t GitService::versions_in_the_clear(const std::vector<fs::path>& folders) const {
  uint32_t count = 0;
  for (const auto& folder : folders) {
    std::optional<Repository> repo = open_if_present(folder);
    if (repo && !history_is_encrypted(repo->get())) count += static_cast<uint32_t>(marker::commit_count(repo->get()));
  }
  return count;
}

void GitService::seal_one_folder(const fs::path& folder, const crypto::MasterKey& key,
                                 const std::function<void()>& on_commit) {
  fs::path shadow_dir = shadow_dir_for(folder);
  // Made before the lock: the process-wide lock lives in the repository.
  if (!fs::exists(shadow_dir / ".git")) open_shadow_repo(folder);
  with_repo_locks({shadow_dir}, [&] { seal_folder_locked(folder, key, on_commit); });
}

void GitService::confirm_encryption(const std::string& workspace_root, const crypto::MasterKey& key,
                                    const std::function<void(const SealingProgress&)>& report) {
  fs::path root = canonicalize(workspace_root, "canonicalize");
  check_encryption_key(root.string(), key);
  const std::vector<fs::path> folders = encryption_folders(root);
  ProgressCount progress(versions_in_the_clear(folders), report);
  const auto version_sealed = [&] { progress.version_sealed(); };
  // Imports wait until the end, so none is stored plain once the imported histories are sealed.
  with_repo_locks({imported_dir_for(root)}, [&] {
    // The root last: once its marker is active, every other history is sealed, other devices' too.
    for (const auto& folder : folders) {
      if (folder == root) seal_imported_locked(root, key);
      seal_one_folder(folder, key, version_sealed);
    }
  });
  // A folder whose first version was saved while the run went on is not in the list it began
  // with; from now on a save seals its folder first, so this catches every one of them.
  for (const auto& folder : encryption_folders(root)) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) seal_one_folder(folder, key, version_sealed);
  }
}

const crypto::MasterKey* GitService::import_seal_key(const fs::path& canonical_root,
                                                     const crypto::MasterKey* key) const {
  std::optional<Repository> root_repo = open_if_present(canonical_root);
  auto root_marker = root_repo ? marker::read_marker(root_repo->get()) : std::nullopt;
  if (!is_active(root_marker)) return nullptr;
  if (!key) throw WrenError::generic(std::string(marker::NO_KEY));
  marker::check_key(*root_marker, *key);
  return key;
}

void GitService::disable_encryption(const std::string& workspace_root, const crypto::MasterKey& key) {
  fs::path root = canonicalize(workspace_root, "canonicalize");
  std::vector<fs::path> folders = encryption_folders(root);
  if (seal_beyond_this_device(root)) throw WrenError::generic(std::string(SHARED_SEAL_STAYS));
  // Every folder is checked before any is changed, so a wrong key changes nothing.
  for (const auto& folder : folders) {
    std::optional<Repository> repo = open_if_present(folder);
    if (!repo) continue;
    auto found = marker::read_marker(repo->get());
    if (is_active(found)) marker::check_key(*found, key);
  }
  // The root first: while its marker is active, a commit in any folder is sealed.
  std::rotate(folders.rbegin(), folders.rbegin() + 1, folders.rend());
  for (const auto& folder : folders) {
    if (!fs::exists(shadow_dir_for(folder) / ".git")) continue;
    with_repo_locks({shadow_dir_for(folder)}, [&] {
      Repository repo = open_shadow_repo(folder);
      auto found = marker::read_marker(repo.get());
      if (!is_active(found)) return;
      marker::check_key(*found, key);
      marker::write_disable_marker(repo.get(), *found);
    });
  }
}

bool GitService::seal_like_workspace_locked(const fs::path& folder, const std::string& workspace_root,
                                            const crypto::MasterKey* key) const {
  if (workspace_root.empty()) return false;
  fs::path root;
  try {
    root = canonicalize(workspace_root, "canonicalize");
  } catch (const WrenError&) {
    return false;  // a root that is gone decides nothing
  }
  if (relative_to_root(folder, root).empty()) return false;  // the root itself, or outside it
  std::optional<Repository> root_repo = open_if_present(root);
  if (!root_repo) return false;
  auto root_marker = marker::read_marker(root_repo->get());
  if (!is_active(root_marker)) return false;
  {
    Repository repo = open_shadow_repo(folder);
    if (is_active(marker::read_marker(repo.get()))) return false;
  }
  if (!key) throw WrenError::generic(std::string(marker::NO_KEY));
  marker::check_key(*root_marker, *key);
  seal_folder_locked(folder, *key);
  return true;
}

}  // namespace wren::git_service

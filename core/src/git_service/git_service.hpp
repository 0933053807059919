// The history service: one hidden git repository per folder that holds tracked documents, kept
// in the data directory's "history" folder and named by the folder's identity, not its path.
// Every operation opens what it needs and releases it before returning.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crypto/key.hpp"
#include "document.hpp"
#include "error.hpp"
#include "git_service/encryption_marker.hpp"
#include "git_service/file_log.hpp"
#include "git_service/handles.hpp"
#include "git_service/history_pack.hpp"
#include "git_service/log_records.hpp"
#include "git_service/sync.hpp"
#include "git_service/workspace_records.hpp"

namespace wren::git_service {

// Used only when the git configuration gives no user name or e-mail (an empty value counts as
// none, so commits never fail for want of an identity).
inline constexpr std::string_view DEFAULT_COMMIT_NAME = "Wrenfold";
inline constexpr std::string_view DEFAULT_COMMIT_EMAIL = "history@wrenfold.invalid";

inline constexpr std::string_view ORIGIN_FILE = "origin";

// The refusal of a device that finds the workspace's history sealed elsewhere and holds no key.
inline constexpr std::string_view LOCKED =
    "This workspace's history is encrypted on another device. Unlock it with its recovery code first.";
// Disabling on one device while other devices keep the sealed history would leave it half sealed.
inline constexpr std::string_view SHARED_SEAL_STAYS =
    "Encryption stays on: the sync remote or another device keeps this workspace's history sealed, and "
    "turning it off here alone would leave it half sealed.";

// A tracked folder's newest commit, under the key that names the folder on every device.
struct FolderTip {
  std::string key;
  std::filesystem::path folder;
  git_oid commit{};
};

// One file a workspace restore plans: its folder, its name in that folder's repository, its
// bytes at the restore point (plaintext; none when it is left alone) and what happens to it.
struct RestoreFileEntry {
  std::filesystem::path folder;
  std::string name;
  std::optional<std::string> content;
  RestoreAction action = RestoreAction::Unchanged;
};

class GitService {
 public:
  explicit GitService(const std::filesystem::path& data_dir);

  const std::filesystem::path& history_dir() const { return history_dir_; }

  // history_dir / lower-hex SHA-256 of (device as signed 64-bit LE, inode as unsigned 64-bit LE).
  std::filesystem::path shadow_dir_for(const std::filesystem::path& folder) const;

  // The folder's repository with the folder as work tree; created (race-free) or migrated from
  // the older path-named directory when missing.
  Repository open_shadow_repo(const std::filesystem::path& folder) const;
  Repository open_repo_for_file(const std::string& file_path) const;
  // Readers use this: a history is made by saving, never by looking. The folder's repository
  // when it exists, none otherwise.
  std::optional<Repository> open_if_present(const std::filesystem::path& folder) const;
  // Visits the repository of each folder that has a usable one, in order, until `visit`
  // answers false; a folder without one says nothing and is passed over.
  void for_each_history(const std::vector<std::filesystem::path>& folders,
                        const std::function<bool(const std::filesystem::path&, git_repository*)>& visit) const;
  Repository open_imported_repo(const std::filesystem::path& workspace_root) const;
  // Where the workspace's imported histories are kept: history_dir / "devices" / its key.
  std::filesystem::path imported_dir_for(const std::filesystem::path& canonical_root) const;
  Repository open_or_init_imported_repo(const std::filesystem::path& canonical_root) const;

  // Folders with at least one commit, sorted by folder key.
  std::vector<FolderTip> local_folder_tips(const std::filesystem::path& canonical_root) const;

  // This device's whole history as bytes for the sync folder; none when nothing is committed.
  // `own_refs` is this device's current sidecar, if any: a foreign nonce in it reissues the id.
  std::optional<history_pack::HistoryExport> export_history(
      const std::string& workspace_root, const history_pack::DeviceIdentity& identity,
      const std::optional<std::string>& own_refs) const;
  // Absorbs another device's pack and points its device refs at the sidecar's commits. Nothing
  // the sidecar names is used before it is checked; a refused file changes no ref or label.
  // In an encrypted workspace what arrives is stored sealed under `key`, which must be its key.
  history_pack::ImportSummary import_history(const std::string& workspace_root, std::string_view pack,
                                             std::string_view sidecar, const crypto::MasterKey* key = nullptr);

  // Drops a device's refs and label from the imported history; answers the refs deleted.
  uint32_t forget_device(const std::string& workspace_root, const std::string& device_id) const;
  // The committer time of the newest commit the sidecar `own_refs` does not publish yet.
  std::optional<int64_t> newest_unexported_commit_at(const std::string& workspace_root,
                                                     const std::optional<std::string>& own_refs) const;

  // Runs `operation` holding the in-process lock of every listed shadow directory, taken in
  // list order and released in reverse, and with each the process-wide lock (a file lock in the
  // repository's git directory), so writers in other processes wait too. Under it, git lock
  // files left by a writer that died are removed. A directory without a repository yet has
  // only the in-process lock.
  template <class Operation>
  auto with_repo_locks(const std::vector<std::filesystem::path>& shadow_dirs, Operation&& operation)
      -> decltype(operation()) {
    HeldLocks held;
    for (const auto& dir : shadow_dirs) {
      auto mutex = repo_lock(dir);
      std::unique_lock<std::mutex> in_process(*mutex);
      ProcessLock across_processes(dir);
      held.locks.push_back(HeldLock{std::move(mutex), std::move(in_process), std::move(across_processes)});
    }
    return operation();
  }

  // The device this service's commits name as their committer (device_signature.hpp), and that
  // the timelines leave unnamed; until it is told, commits name none.
  void set_this_device(const history_pack::DeviceIdentity& device);
  std::optional<std::string> this_device_id() const;
  // The committer of a commit `author` makes here.
  Signature committer_for(const git_signature* author) const;

  // Commits the file's current content to its folder's history; answers the new commit's hash,
  // or HEAD's when the content is unchanged. Sealed when the folder's history is encrypted.
  // A note reached through a symbolic link belongs to the history of its target's folder.
  // `workspace_root` (empty: none known) is the workspace the file is saved in: when its root
  // is encrypted and the folder is not yet, the folder is sealed under `key` first.
  std::string commit_file(const std::string& file_path, const std::string& message,
                          const crypto::MasterKey* key = nullptr, const std::string& workspace_root = {});
  // The same for `bytes`, what was just written to the file, so another program's file renamed
  // over it meanwhile never takes its place in the history.
  std::string commit_saved(const std::string& file_path, std::string_view bytes, const std::string& message,
                           const crypto::MasterKey* key = nullptr, const std::string& workspace_root = {});
  // Commits every tracked document of the repository's folder (restore and sync do this first);
  // true when a commit was made. The caller holds the repository's lock. Like commit_file, a
  // folder of an encrypted workspace is sealed first.
  bool commit_all(git_repository* repo, const std::string& message, const crypto::MasterKey* key,
                  const std::filesystem::path& workspace_root) const;

  // The file's timeline, newest first; other devices' versions carry their device's label.
  GitHistoryResult get_file_log(const std::string& file_path) const;
  // Whether the file's bytes differ from its last committed version (untracked counts, ignored
  // not). In an encrypted folder the bytes are sealed with `key` first (sealing is
  // deterministic), so the key is needed there.
  bool is_file_dirty(const std::string& file_path, const crypto::MasterKey* key = nullptr) const;

  // The file's text at a commit of its timeline (this device's or an imported one), opened with
  // `key` when the commit holds sealed content; and that text written back over the file.
  std::string get_file_content_at_commit(const std::string& file_path, const std::string& commit_hash,
                                         const crypto::MasterKey* key) const;
  void revert_file_to_commit(const std::string& file_path, const std::string& commit_hash,
                             const crypto::MasterKey* key) const;

  // Every tracked folder's commits as one newest-first timeline, and the lines of text anywhere
  // in that history holding `query` in any letter case. Both read only.
  WorkspaceHistory get_workspace_history(const std::string& workspace_root) const;
  HistorySearchResults search_history(const std::string& workspace_root, const std::string& query,
                                      uint32_t max_results) const;

  // Restoring the workspace to one commit of its timeline: every other folder goes back to its
  // newest commit not later than that one. The plan and preview write nothing; the restore
  // writes the old versions and commits them on top, never rewinding a history.
  std::vector<RestoreFileEntry> plan_workspace_restore(const std::filesystem::path& canonical_root,
                                                       const std::string& composite_hash,
                                                       const crypto::MasterKey* key) const;
  RestorePreview preview_workspace_restore(const std::string& workspace_root, const std::string& composite_hash,
                                           const crypto::MasterKey* key) const;
  RestoreSummary restore_workspace_to_commit(const std::string& workspace_root, const std::string& composite_hash,
                                             const crypto::MasterKey* key);
  // The restore's body; the caller holds the locks of every repository it may write.
  RestoreSummary apply_workspace_restore(const std::filesystem::path& canonical_root,
                                         const std::string& composite_hash, const crypto::MasterKey* key) const;

  // The capped unified diff between two points of one folder's timeline, or from one point to
  // the folder as it is on disk, with the true change counts.
  DiffSummaryInput diff_summary_input(const std::string& workspace_root, const std::string& from_commit,
                                      const std::optional<std::string>& to_commit) const;

  // Histories whose folder is gone or now maps elsewhere, and attaching one to a folder that
  // has no history of its own.
  std::vector<OrphanedShadowDir> list_orphaned_shadow_dirs() const;
  void relink_shadow_dir(const std::string& shadow_id, const std::string& new_folder_path);

  // History sync with a git remote. The settings live in the root folder's repository; the
  // token comes with each call that talks to the remote and is never stored.
  std::optional<SyncRemote> get_sync_remote(const std::string& workspace_root) const;
  void set_sync_remote(const std::string& workspace_root, const std::string& url, const std::string& username);
  void clear_sync_remote(const std::string& workspace_root);
  SyncStatus sync_fetch(const std::string& workspace_root, const std::string& token);
  PullResult sync_pull(const std::string& workspace_root, const std::string& token, const crypto::MasterKey* key);
  SyncStatus sync_push(const std::string& workspace_root, const std::string& token, const crypto::MasterKey* key);
  // The folders one fetch or pull covers: the tracked ones, the root, and those the remote has
  // branches for, in path order; those missing here are created with `make_missing`, and
  // otherwise only counted.
  RemoteFolders sync_folders(const std::filesystem::path& canonical_root, const std::string& url,
                             const std::string& token, bool make_missing) const;
  SyncStatus workspace_sync_status(const SyncAccumulator& folders, const std::filesystem::path& canonical_root) const;
  // Where the workspace stood at its last contact with the remote, from the tracking references
  // alone: no network, nothing written.
  SyncStatus recorded_sync_status(const std::string& workspace_root) const;

  WorkspaceCryptoStatus encryption_status(const std::string& workspace_root) const;
  // The key id the workspace's history was sealed under: its active marker's, or after a
  // disable the one its markers still name, since the versions sealed until then need it.
  std::optional<std::string> history_key_id(const std::string& workspace_root) const;

  // Encryption of a workspace's history: one key for every folder, the root's repository
  // included. The preflight writes nothing.
  EncryptionPreflight encryption_preflight(const std::string& workspace_root) const;
  // A new key for a workspace that never had one; writes nothing. A workspace that had one
  // is asked for its recovery code instead.
  crypto::MasterKey enable_encryption(const std::string& workspace_root) const;
  // Fails, writing nothing, unless every marker of the workspace names `key` and no history
  // has a detached HEAD.
  void check_encryption_key(const std::string& workspace_root, const crypto::MasterKey& key) const;
  // Seals and marks every folder not yet sealed under `key`, the root last, and before the root
  // the histories imported from other devices; a rerun finishes a run that was cut short. No
  // replaced version stays readable in any repository of the workspace. `report` hears the
  // progress after each version, from the sealing thread.
  void confirm_encryption(const std::string& workspace_root, const crypto::MasterKey& key,
                          const std::function<void(const SealingProgress&)>& report = {});
  // Marks every encrypted folder as decrypted from now on, the root first, after checking the
  // key against all of them.
  void disable_encryption(const std::string& workspace_root, const crypto::MasterKey& key);
  // The active marker this device sees beyond its own folders: at the tip of a remote-tracking
  // reference (what the remote held at the last fetch), or of another device's imported history.
  std::optional<crypto::marker::EncryptionMarker> remote_seal(const std::filesystem::path& canonical_root) const;
  std::optional<crypto::marker::EncryptionMarker> imported_seal(const std::filesystem::path& canonical_root) const;
  std::optional<crypto::marker::EncryptionMarker> seal_beyond_this_device(
      const std::filesystem::path& canonical_root) const;
  // Whether this device's own root history is not (or no longer) sealed.
  bool holds_history_in_the_clear(const std::filesystem::path& canonical_root) const;
  // When the workspace is sealed beyond this device and this device still holds its history in
  // the clear, seals it under `key` (which must be that seal's); without a key, LOCKED.
  void join_workspace_seal(const std::filesystem::path& canonical_root, const crypto::MasterKey* key);
  // The key id named by the marker of the file's folder, active or turned off (the versions
  // sealed before a disable still open with it); none whenever it cannot be had.
  std::optional<std::string> key_id_for_file(const std::string& file_path) const;

 private:
  // flock(2) on a file in the shadow repository's git directory; released on destruction.
  class ProcessLock {
   public:
    explicit ProcessLock(const std::filesystem::path& shadow_dir);
    ~ProcessLock();
    ProcessLock(ProcessLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ProcessLock& operator=(ProcessLock&&) = delete;

   private:
    int fd_ = -1;
  };
  struct HeldLock {
    std::shared_ptr<std::mutex> mutex;
    std::unique_lock<std::mutex> in_process;
    ProcessLock across_processes;
  };
  struct HeldLocks {
    std::vector<HeldLock> locks;
    ~HeldLocks() {
      while (!locks.empty()) locks.pop_back();
    }
  };
  std::shared_ptr<std::mutex> repo_lock(const std::filesystem::path& shadow_dir);
  std::string commit_locked_in_folder(const std::string& file_path, const std::string& message,
                                      const crypto::MasterKey* key, std::optional<std::string_view> bytes,
                                      const std::string& workspace_root);
  std::string commit_file_locked(const std::string& file_path, const std::string& message,
                                 const crypto::MasterKey* key, std::optional<std::string_view> bytes);
  // Where an older version kept the folder's repository, named by the folder's path.
  std::filesystem::path legacy_shadow_dir(const std::string& folder_text) const;
  // The marker of each folder of the workspace that has a usable history, the root's last.
  std::vector<crypto::marker::EncryptionMarker> workspace_markers(const std::filesystem::path& canonical_root) const;
  // Seals the folder's history under `key` and marks it; a folder sealed under it already
  // only loses what its references no longer name. The caller holds the folder's lock.
  void seal_folder_locked(const std::filesystem::path& folder, const crypto::MasterKey& key,
                          const std::function<void()>& on_commit = {}) const;
  // The versions of `folders` whose histories are not sealed yet.
  uint32_t versions_in_the_clear(const std::vector<std::filesystem::path>& folders) const;
  // Seals one folder under its own lock, making its history first when it has none.
  void seal_one_folder(const std::filesystem::path& folder, const crypto::MasterKey& key,
                       const std::function<void()>& on_commit);
  // Seals the folder first when the workspace's root is encrypted and the folder is not;
  // true when it did. Without a key that is refused.
  bool seal_like_workspace_locked(const std::filesystem::path& folder, const std::string& workspace_root,
                                  const crypto::MasterKey* key) const;
  // The key imports into the workspace are sealed under: none while its root is not encrypted,
  // then `key`, which must be the root's ("no key" and "not the key" otherwise).
  const crypto::MasterKey* import_seal_key(const std::filesystem::path& canonical_root,
                                           const crypto::MasterKey* key) const;
  // Seals every imported history of the workspace under `key`; the caller holds its lock.
  void seal_imported_locked(const std::filesystem::path& canonical_root, const crypto::MasterKey& key) const;

  std::filesystem::path history_dir_;
  mutable std::mutex device_mutex_;
  std::optional<history_pack::DeviceIdentity> this_device_;
  std::mutex registry_mutex_;
  std::map<std::filesystem::path, std::shared_ptr<std::mutex>> repo_locks_;
};

Repository open_existing_shadow(const std::filesystem::path& shadow_dir,
                                const std::filesystem::path& folder, const std::string& folder_text);

// The canonical folder whose history holds the note: that of the file a symbolic link names,
// or for a file not there yet, its canonical parent ("File has no parent directory",
// "canonicalize: {}").
std::filesystem::path note_folder(const std::string& file_path);

// Names the history uses for its own files (".wren-encryption", any ".wren" name): such a
// document is saved but never recorded.
bool is_history_file_name(std::string_view name);

// The file's path relative to the repository's work tree (the file must exist).
std::filesystem::path relative_path_in_repo(git_repository* repo, const std::string& file_path);

// Every folder under the workspace that directly holds a tracked document, in the order of the
// sorted document list (canonical where possible).
std::vector<std::filesystem::path> tracked_folders(const std::filesystem::path& workspace_root);

// The nearest folder, from `start` upwards, holding the directory ".wren/history".
std::optional<std::filesystem::path> find_history_root(const std::optional<std::filesystem::path>& start);

// A folder's path below the root, component by component; empty when it is not below the root.
std::filesystem::path relative_to_root(const std::filesystem::path& folder, const std::filesystem::path& root);

// The synced workspace of a file's folder and the folder's key in it: the nearest folder at or
// above the file's canonical parent that holds ".wren/history". None without one.
struct SyncedFolder {
  std::filesystem::path root;
  std::string key;
};
std::optional<SyncedFolder> synced_folder_of_file(const std::string& file_path);

// Author and committer of history commits: user.name and user.email from the git
// configuration, the defaults where missing or empty, stamped now.
Signature commit_signature();
// The default identity alone, stamped now (for the commits the service makes on its own).
Signature default_signature();

// The folders whose histories encryption covers: every tracked folder, then the root itself,
// whose repository marks the workspace even without a document of its own.
std::vector<std::filesystem::path> encryption_folders(const std::filesystem::path& canonical_root);

// Packs what the references name and deletes every other object, the index first brought to
// HEAD's tree so that it names nothing that goes.
void drop_unreachable_objects(git_repository* repo);
// Whether HEAD's marker keeps the folder's history encrypted.
bool history_is_encrypted(git_repository* repo);

// The tree of every tracked document directly in the work tree.
git_oid stage_all(git_repository* repo, const crypto::MasterKey* key);
// The index is not how commits are made, but git's own tools read it: keep it equal to HEAD.
void mirror_in_index(git_repository* repo, const git_tree* tree);
// The same from `head` (HEAD's commit as the caller read it, or null); `written` receives the
// blobs it wrote.
git_oid stage_folder(git_repository* repo, const git_commit* head, const crypto::MasterKey* key,
                     std::vector<git_oid>& written);
// libgit2 matched-path callback: 0 stages, 1 skips.
int stage_path_filter(const char* path, const char* matched_pathspec, void* payload);

// "<40 hex>#<folder>", and back: the commit id and the folder below the workspace root, which
// must not leave it.
std::string make_composite_hash(const git_oid& commit, const std::string& folder);
struct CompositeHash {
  git_oid commit{};
  std::filesystem::path folder;
};
CompositeHash parse_composite_hash(const std::string& composite_hash);
// The folder a parsed id names under the workspace root (the root itself for "").
std::filesystem::path composite_folder(const std::filesystem::path& root, const CompositeHash& parsed);

// A commit met by walk_folder_histories, with its folder's repository and its tree.
struct WalkedCommit {
  git_repository* repo;
  const std::filesystem::path& folder;
  const git_commit* commit;
  const git_tree* tree;
};
// Walks each folder's history from HEAD, newest first, folder after folder, visiting at most
// `cap` walk items over all folders together; answers true when the cap cut the walk short.
// Folders, items, commits and trees that cannot be read are skipped (items still count).
bool walk_folder_histories(const GitService& service, const std::vector<std::filesystem::path>& folders,
                           uint32_t cap, const std::function<void(const WalkedCommit&)>& visit);
// A walk from `tip` (none: HEAD) in topological and time order, newest first; none when it
// cannot be made. An unborn HEAD gives a walk that yields nothing.
RevWalk newest_first_walk(git_repository* repo, const git_oid* tip = nullptr);

// Whether the file, read as UTF-8 text, holds a line that, trimmed, is exactly `snippet`.
bool working_copy_has_line(const std::string& file_path, const std::string& snippet);

// Runs a whole pull or push of the workspace at `root` after it joined the seal it is under
// beyond this device; one that meets a remote branch sealed since (RemoteSealedFirst) joins
// it and starts again, once.
template <class Run>
auto joining_the_seal(GitService& service, const std::filesystem::path& root, const crypto::MasterKey* key,
                      Run&& run) -> decltype(run()) {
  service.join_workspace_seal(root, key);
  try {
    return run();
  } catch (const RemoteSealedFirst&) {
  }
  service.join_workspace_seal(root, key);
  try {
    return run();
  } catch (const RemoteSealedFirst&) {
    throw WrenError::generic(std::string(LOCKED));
  }
}

// realpath(3) with the failure texts of the history: "<step>: <os text>".
std::filesystem::path canonicalize(const std::filesystem::path& path, std::string_view step);

}  // namespace wren::git_service

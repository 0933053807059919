// History sync with a git remote: every folder's history is one branch "refs/heads/wren/<key>"
// on the remote, fetched into "refs/remotes/wren/<key>", reached over HTTPS (or loopback http)
// with a token that the caller passes to each operation and the core never stores.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crypto/key.hpp"
#include "error.hpp"
#include "git_service/handles.hpp"

namespace wren::git_service {

class GitService;

struct SyncRemote {
  std::string url;
  std::string branch;
  std::string username;
  bool operator==(const SyncRemote&) const = default;
};

// Wire order matters: the interface carries these by position.
enum class SyncState : uint8_t { InSync, Ahead, Behind, Diverged, NoRemote, NeverSynced };

struct SyncStatus {
  SyncState state = SyncState::NeverSynced;
  uint32_t ahead = 0;
  uint32_t behind = 0;
  std::optional<int64_t> last_sync_unix;
  bool operator==(const SyncStatus&) const = default;
};

struct PullResult {
  SyncState state = SyncState::NoRemote;
  std::vector<std::string> files_updated;
  std::vector<std::string> conflicted_copies;
  // Copies another device made that hold what this device had in the note beside them: the
  // note now shows the other device's text, and this device's is in the copy.
  std::vector<std::string> moved_own_text;
  bool operator==(const PullResult&) const = default;
};

// A folder's pull: what it wrote (names relative to the folder) and where it stands afterwards.
struct FolderPull {
  std::vector<std::string> files_updated;
  std::vector<std::string> conflicted_copies;
  std::vector<std::string> moved_own_text;
  SyncStatus status;
};

// Folders a sync covers: those that stand in the workspace, and how many of the remote's
// branches name a folder that does not exist here.
struct RemoteFolders {
  std::vector<std::filesystem::path> present;
  uint32_t missing = 0;
};

// The folders' standings combined while walking them.
struct SyncAccumulator {
  uint32_t ahead = 0;
  uint32_t behind = 0;
  bool any_diverged = false;
  bool all_never_synced = true;
  bool any_visited = false;
  void add(const SyncStatus& folder);
};

inline constexpr std::string_view REMOTE_NAME = "origin";
inline constexpr std::string_view USERNAME_KEY = "wrensync.username";
inline constexpr std::string_view LAST_SYNC_KEY = "wrensync.lastsync";
inline constexpr std::string_view REMOTE_BRANCH_PREFIX = "refs/heads/wren/";
inline constexpr std::string_view TRACKING_PREFIX = "refs/remotes/wren/";
inline constexpr std::string_view TOKEN_USERNAME = "x-access-token";
inline constexpr std::string_view EXAMPLE_SYNC_REMOTE = "https://github.com/you/notes.git";
inline constexpr std::string_view AUTO_SAVE_BEFORE_SYNC = "Auto-save before sync";

// --- remote settings and credentials ---

// Why the URL may not carry a token, or none when it may: https:// with a host, or http:// to
// a loopback host (127.0.0.0/8, localhost, [::1]).
std::optional<std::string> sync_url_refusal(std::string_view url);
// Throws the Generic "Invalid sync remote: …" sentence when the URL is refused.
void check_sync_url(std::string_view url);
// A token with a line break would split the request's header: refused before any contact.
void check_sync_token(std::string_view token);

// "scheme://host:port" in lower case with the scheme's default port filled in; none when the
// URL has no "://".
std::optional<std::string> url_origin(std::string_view url);

// What one connection's credential callback needs: the token, and the origin it may go to.
struct SyncCredentials {
  std::string token;
  std::string origin;
  // How many times the remote asked; a second ask means the token was refused.
  int asked = 0;
};
SyncCredentials credentials_for(std::string_view url, std::string_view token);

// Remote callbacks with only the credential callback set, over `credentials`.
git_remote_callbacks sync_callbacks(SyncCredentials& credentials);
// The credential callback: "x-access-token" and the token, and only to the configured origin.
int token_credentials(git_credential** out, const char* url, const char* username_from_url,
                      unsigned int allowed_types, void* payload);

using Remote = GitHandle<git_remote, git_remote_free>;
// An in-memory remote for the URL; the configured remote's refspecs are never used.
Remote anonymous_remote(git_repository* repo, const std::string& url);

// --- failures ---

// The kind and text of the failure `rc` of the call that just failed; read right after it, as
// libgit2 leaves older text behind after successful calls.
std::pair<SyncError, std::string> classify_sync_error(int rc, const git_error* error);
// Throws WrenError::SyncFailed for the failure `rc` of the call that just failed.
[[noreturn]] void fail_sync(int rc);

// --- folders, fetch and status ---

// Whether "refs/heads/wren/<key>" is a valid reference name.
bool is_syncable_key(std::string_view key);
std::optional<git_oid> remote_tracking_target(git_repository* repo, std::string_view key);
std::optional<int64_t> last_sync_unix(git_repository* repo);
void record_sync_time(git_repository* repo);
SyncStatus folder_status(git_repository* repo, std::string_view key);
SyncStatus fetch_folder(git_repository* repo, const std::string& url, const std::string& token,
                        const std::filesystem::path& relative_folder);
// HEAD's short name; "main" when HEAD cannot be resolved or its name is not UTF-8.
std::string current_branch_name(git_repository* repo);

// The workspace a sync operation works on: its canonical root and the remote's URL; none when
// no remote is configured. Refuses a token with a line break and a URL that may not carry it.
struct SyncTarget {
  std::filesystem::path root;
  std::string url;
};
std::optional<SyncTarget> sync_target(const GitService& service, const std::string& workspace_root,
                                      const std::string& token);
// Runs `step` for each folder in order, holding that folder's repository lock, with its opened
// repository and its path below the root. Folders whose key is no valid ref name are skipped.
void for_each_sync_folder(GitService& service, const std::filesystem::path& root,
                          const std::vector<std::filesystem::path>& folders,
                          const std::function<void(git_repository*, const std::filesystem::path&)>& step);

// --- one seal for every device ---

// How a folder's remote branch, as last fetched, stands to this device's history of it.
enum class RemoteStanding {
  Alike,            // both sealed, both in the clear, or one side has nothing yet
  SealedOverClear,  // the remote is sealed and this device's history is not
  ClearUnderSeal,   // this device's history is sealed and the remote's is not (yet)
};
RemoteStanding remote_standing(git_repository* repo, std::string_view key);

// Thrown by a folder's pull or push that meets SealedOverClear: the workspace joins the seal
// and the sync starts again.
struct RemoteSealedFirst {};

// The sealed copy of a remote branch still in the clear. Sealing is deterministic, so the copy
// of what this device sealed before is what its own branch already holds.
struct SealedRemote {
  git_oid copy{};
  bool held = false;  // HEAD is that copy or descends from it
};
SealedRemote seal_plain_remote(git_repository* repo, const git_oid& remote_tip, const crypto::MasterKey* key);

inline constexpr std::string_view SYNC_NO_KEY =
    "This workspace is encrypted and no key was provided \u2014 unlock it before syncing";

// --- pull ---

// "<stem> (conflicted copy YYYY-MM-DD HHMM).<ext>", numbered when taken.
std::string conflicted_copy_name(const std::filesystem::path& folder, std::string_view file_path);
// Added, changed and deleted paths from `old_tree` (none: everything is new) to `new_tree`.
std::vector<std::string> changed_paths(git_repository* repo, const git_tree* old_tree, const git_tree* new_tree);
FolderPull pull_folder(const GitService& service, git_repository* repo, const std::string& url, const std::string& token,
                       const std::filesystem::path& workspace_root, const std::filesystem::path& relative_folder,
                       const crypto::MasterKey* key);

// --- push ---

// "the workspace root", or the relative path between double quotes.
std::string describe_folder(const std::filesystem::path& relative_folder);
SyncStatus push_folder(const GitService& service, git_repository* repo, const std::string& url, const std::string& token,
                       const std::filesystem::path& workspace_root, const std::filesystem::path& relative_folder,
                       const crypto::MasterKey* key);

// The one commit sync makes of a folder's pending changes before it talks to the remote.
void commit_before_sync(const GitService& service, git_repository* repo, const crypto::MasterKey* key,
                        const std::filesystem::path& workspace_root);

}  // namespace wren::git_service

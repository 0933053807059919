// Which folders a sync covers, the fetch of one folder's branch, and how the folders stand.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <ctime>

#include "error.hpp"
#include "git_service/folder_key.hpp"
#include "git_service/git_service.hpp"
#include "git_service/seal_history.hpp"
#include "git_service/socket_stream.hpp"
#include "log.hpp"
#include "path_util.hpp"
#include "sigpipe_guard.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

// Decides which folders a sync covers, fetches each one's branch into a tracking reference, and
// turns the distance between HEAD and that reference into a state. In sync_fetch, sync_target
// checks the settings, sync_folders joins the tracked folders with those the remote has branches
// for, and for_each_sync_folder locks and opens one repository at a time for fetch_folder.
// SyncAccumulator sums the results and workspace_sync_status picks one state for the whole.
// recorded_sync_status makes the same sum from the references already on disk, without a fetch.
// The folder key names both the remote branch and the tracking reference, so both sides must
// derive it alike.
uint32_t clamp_count(size_t count) { return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count); }

// Compares component by component, without looking at the disk. Two spellings of one folder count
// as different, so callers should pass canonical paths.
bool same_path(const fs::path& a, const fs::path& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Orders by component rather than by text, which keeps a folder directly before what lies inside
// it: "/w/a", "/w/a/b", "/w/a-b". Plain text order would put "/w/a-b" between the first two, as
// "-" sorts before "/".
bool path_less(const fs::path& a, const fs::path& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// The folder below the root, reached one component at a time, never through a link and never
// as a hidden name; with `make`, what is missing is created. None when it cannot stand there
// safely, or (without `make`) does not exist yet.
struct ReachedFolder {
  std::optional<fs::path> folder;
  // Tells a folder that merely does not exist yet from one that is refused; both leave the path
  // empty.
  bool missing = false;
};

// An empty relative path returns the root itself. With root "/w", relative "a/b" and only "/w/a"
// on disk, the first component passes and the second is reported missing, or created when make is
// set.
ReachedFolder reach_folder_inside(const fs::path& root, const fs::path& relative, bool make) {
  fs::path folder = root;
  for (const auto& part : relative) {
    std::string name = part.string();
    if (name.empty() || name == ".") continue;
    if (name == ".." || name.starts_with(".")) return {};
    folder /= part;
    struct stat info {};
    // lstat describes a link itself instead of its target, so a link to a directory fails the
    // directory test and cannot lead out of the root.
    if (::lstat(folder.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return {};  // a link or a file stands there
      continue;
    }
    // Only a name that does not exist counts as missing. Another failure, such as a denied
    // permission, refuses the folder.
    if (errno != ENOENT) return {};
    if (!make) return {std::nullopt, true};
    // EEXIST is accepted because something else may have created the name since the lstat above.
    // The second lstat then checks that what stands there is a real directory.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) throw WrenError::io_errno(errno);
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  }
  return {folder, false};
}

// The folders the remote has branches for; nothing when it cannot be listed (the first fetch
// then reports why).
RemoteFolders remote_folders(git_repository* repo, const fs::path& root, const std::string& url,
                             const std::string& token, bool make_missing) {
  RemoteFolders folders;
  forget_silence_failure();
  // Before the remote: freeing it closes the connection, which writes too.
  SigpipeGuard broken_connection_is_an_error;
  git_remote* raw = nullptr;
  if (git_remote_create_anonymous(&raw, repo, url.c_str()) != 0) return folders;
  Remote remote(raw);
  SyncCredentials credentials = credentials_for(url, token);
  git_remote_connect_options options = GIT_REMOTE_CONNECT_OPTIONS_INIT;
  options.callbacks = sync_callbacks(credentials);
  options.follow_redirects = GIT_REMOTE_REDIRECT_NONE;
  if (int rc = git_remote_connect_ext(remote.get(), GIT_DIRECTION_FETCH, &options); rc != 0) {
    // A silent server would make every fetch after this wait as long again, and a refused
    // token would be sent again for every folder.
    if (auto silence = take_silence_failure()) throw WrenError::sync(SyncError::Network, std::move(*silence));
    auto [kind, message] = classify_sync_error(rc, git_error_last());
    // These two kinds would repeat for every folder, so they end the sync here. Other failures
    // return an empty list, and the caller goes on with the folders it tracks itself.
    if (kind == SyncError::AuthFailed || kind == SyncError::Network) throw WrenError::sync(kind, std::move(message));
    return folders;
  }
  const git_remote_head** heads = nullptr;
  size_t count = 0;
  // The list belongs to the remote, so the names are used while the remote is alive. If listing
  // fails, the result stays empty.
  if (git_remote_ls(&heads, &count, remote.get()) == 0) {
    for (size_t i = 0; i < count; ++i) {
      std::string_view name = heads[i]->name;
      if (!name.starts_with(REMOTE_BRANCH_PREFIX)) continue;
      std::string_view key = name.substr(REMOTE_BRANCH_PREFIX.size());
      auto relative = folder_from_key(key);
      // Branch names come from the server, so a key must both translate to a folder and form a
      // valid reference name before it touches the disk. One bad branch is skipped and the others
      // still count.
      if (!relative || !is_syncable_key(key)) {
        log::logger("git_service")->warn("Skipping remote branch {}: not a folder of this workspace",
                                         path_util::lossy_utf8(name));
        continue;
      }
      ReachedFolder reached = reach_folder_inside(root, *relative, make_missing);
      if (reached.missing) {
        // Only counted, since there is no repository to compare with; sync_fetch later adds each
        // as one folder that is behind.
        ++folders.missing;
        continue;
      }
      if (!reached.folder) {
        log::logger("git_service")->warn("Skipping remote branch {}: its folder cannot be made inside the workspace",
                                         path_util::lossy_utf8(name));
        continue;
      }
      std::error_code error;
      fs::path canonical = fs::canonical(*reached.folder, error);
      // The canonical form lets sync_folders recognise a folder it already tracks. If it cannot be
      // resolved, the path as reached is used.
      folders.present.push_back(error ? *reached.folder : canonical);
    }
  }
  git_remote_disconnect(remote.get());
  return folders;
}

}  // namespace

// Folds one folder into the sum. Divergence in one folder marks the whole, while "never synced"
// holds for the whole only if every folder added has that state.
void SyncAccumulator::add(const SyncStatus& folder) {
  ahead += folder.ahead;
  behind += folder.behind;
  any_diverged = any_diverged || folder.state == SyncState::Diverged;
  all_never_synced = all_never_synced && folder.state == SyncState::NeverSynced;
  any_visited = true;
}

// Tests the complete branch name, since git's rules apply to the whole reference. A key containing
// ".." fails, for example. An error from libgit2 also counts as not syncable.
bool is_syncable_key(std::string_view key) {
  int valid = 0;
  std::string name = std::string(REMOTE_BRANCH_PREFIX) + std::string(key);
  return git_reference_name_is_valid(&valid, name.c_str()) == 0 && valid;
}

// The remote's tip as of the last fetch or push, or nothing when the reference is absent or
// symbolic.
std::optional<git_oid> remote_tracking_target(git_repository* repo, std::string_view key) {
  git_reference* raw = nullptr;
  std::string name = std::string(TRACKING_PREFIX) + std::string(key);
  if (git_reference_lookup(&raw, repo, name.c_str()) != 0) return std::nullopt;
  Reference ref(raw);
  const git_oid* target = git_reference_target(ref.get());
  if (!target) return std::nullopt;
  // The id is copied out here, because the pointer belongs to the reference that is freed on
  // return.
  return *target;
}

std::optional<int64_t> last_sync_unix(git_repository* repo) {
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repo) != 0) return std::nullopt;
  Config config(raw);
  int64_t value = 0;
  if (git_config_get_int64(&value, config.get(), std::string(LAST_SYNC_KEY).c_str()) != 0) return std::nullopt;
  return value;
}

// Best effort: a configuration that cannot be opened or written is ignored, so a transfer that has
// already succeeded does not fail over its timestamp.
void record_sync_time(git_repository* repo) {
  std::time_t now = std::time(nullptr);
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repo) != 0) return;
  Config config(raw);
  // A clock that cannot be read returns -1, which is stored as 0.
  git_config_set_int64(config.get(), std::string(LAST_SYNC_KEY).c_str(), now < 0 ? 0 : static_cast<int64_t>(now));
}

// Compares HEAD with the tracking reference and contacts no server, so the answer is only as fresh
// as the last fetch or push.
SyncStatus folder_status(git_repository* repo, std::string_view key) {
  SyncStatus status;
  status.last_sync_unix = last_sync_unix(repo);
  auto remote = remote_tracking_target(repo, key);
  Commit head = head_commit(repo);
  if (!remote) {
    // Whatever this folder holds is still to send, so a sum over folders is never up to date.
    status.state = SyncState::NeverSynced;
    if (head) status.ahead = clamp_count(crypto::marker::commit_count(repo));
    return status;
  }
  if (!head) {
    status.state = SyncState::Behind;
    // With no local commit there is nothing to compare, so the distance is not worked out. One is
    // enough to keep the workspace sum from looking up to date.
    status.behind = 1;
    return status;
  }
  size_t ahead = 0;
  size_t behind = 0;
  // Ahead counts commits reachable only from HEAD, behind those reachable only from the remote
  // tip. 2 and 0 give Ahead, 0 and 3 give Behind, and 2 and 3 give Diverged.
  check(git_graph_ahead_behind(&ahead, &behind, repo, git_commit_id(head.get()), &*remote), "graph_ahead_behind");
  status.ahead = clamp_count(ahead);
  status.behind = clamp_count(behind);
  if (ahead == 0 && behind == 0) {
    status.state = SyncState::InSync;
  } else if (behind == 0) {
    status.state = SyncState::Ahead;
  } else if (ahead == 0) {
    status.state = SyncState::Behind;
  } else {
    status.state = SyncState::Diverged;
  }
  return status;
}

// Updates the tracking reference and then reports the folder's status. Local branches and files
// are not changed by the fetch. The caller holds the repository's lock, as for_each_sync_folder
// arranges.
SyncStatus fetch_folder(git_repository* repo, const std::string& url, const std::string& token,
                        const fs::path& relative_folder) {
  const std::string key = folder_key(relative_folder);
  // Before the remote: freeing it closes the connection, which writes too.
  SigpipeGuard broken_connection_is_an_error;
  Remote remote = anonymous_remote(repo, url);
  // The leading "+" lets the tracking reference follow a branch that was rewritten. Without it, a
  // remote whose history was replaced by a sealed one would be refused as not a fast-forward.
  std::string refspec = "+" + std::string(REMOTE_BRANCH_PREFIX) + key + ":" + std::string(TRACKING_PREFIX) + key;
  char* specs[] = {refspec.data()};
  git_strarray refspecs{specs, 1};
  SyncCredentials credentials = credentials_for(url, token);
  git_fetch_options options = GIT_FETCH_OPTIONS_INIT;
  options.callbacks = sync_callbacks(credentials);
  options.follow_redirects = GIT_REMOTE_REDIRECT_NONE;
  options.download_tags = GIT_REMOTE_DOWNLOAD_TAGS_NONE;
  options.update_fetchhead = 0;
  // A branch the remote no longer has drops its tracking reference: status is never computed
  // against a history that is gone (a remote deleted and made anew).
  options.prune = GIT_FETCH_PRUNE;
  // Must be read before the fetch, because pruning may delete the reference and the check below
  // needs to know that it was there.
  const bool tracked = remote_tracking_target(repo, key).has_value();
  git_error_clear();
  int rc = git_remote_fetch(remote.get(), &refspecs, &options, "sync: fetch");
  // The remote has no branch for this folder (yet, or any more).
  if (rc < 0 && rc != GIT_ENOTFOUND) fail_sync(rc);
  if (tracked && !remote_tracking_target(repo, key) && history_is_encrypted(repo)) {
    // That reference kept the readable history from before the sealing; nothing else does.
    drop_unreachable_objects(repo);
  }
  SyncStatus status = folder_status(repo, key);
  // Never synced after a fetch means that the remote has no branch for this folder, so no sync
  // time is recorded.
  if (status.state != SyncState::NeverSynced) {
    record_sync_time(repo);
    // folder_status read the time before it was updated, so it is read again for the caller.
    status.last_sync_unix = last_sync_unix(repo);
  }
  return status;
}

// Returns the tracked folders, the root, and the folders found on the remote, each of the latter
// added only once. The count of remote folders missing on this device is passed along.
RemoteFolders GitService::sync_folders(const fs::path& canonical_root, const std::string& url, const std::string& token,
                                      bool make_missing) const {
  std::vector<fs::path> folders = tracked_folders(canonical_root);
  auto holds = [&](const fs::path& folder) {
    return std::any_of(folders.begin(), folders.end(), [&](const fs::path& f) { return same_path(f, folder); });
  };
  // The root takes part even when it is not among the tracked folders, because it has a branch of
  // its own.
  if (!holds(canonical_root)) folders.insert(folders.begin(), canonical_root);
  // The root's repository serves only to host the listing connection; the branches listed belong
  // to all folders.
  Repository root_repo = open_shadow_repo(canonical_root);
  RemoteFolders remote = remote_folders(root_repo.get(), canonical_root, url, token, make_missing);
  for (auto& folder : remote.present) {
    // holds looks at the growing list, so two branches that lead to the same folder add it once.
    if (!holds(folder)) folders.push_back(std::move(folder));
  }
  // Puts a parent folder before those inside it, so they are handled in that order.
  std::stable_sort(folders.begin(), folders.end(), path_less);
  return {std::move(folders), remote.missing};
}

SyncStatus GitService::recorded_sync_status(const std::string& workspace_root) const {
  const fs::path root = canonicalize(workspace_root, "canonicalize");
  if (!get_sync_remote(root.string())) return SyncStatus{SyncState::NoRemote, 0, 0, std::nullopt};
  std::vector<fs::path> folders = tracked_folders(root);
  // The root is added when it is not tracked. Its position does not matter here, since the results
  // are only summed.
  if (std::none_of(folders.begin(), folders.end(), [&](const fs::path& f) { return same_path(f, root); })) {
    folders.push_back(root);
  }
  SyncAccumulator accumulated;
  for_each_history(folders, [&](const fs::path& folder, git_repository* repo) {
    accumulated.add(folder_status(repo, folder_key(relative_to_root(folder, root))));
    return true;
  });
  return workspace_sync_status(accumulated, root);
}

// The order of the tests sets which state wins. With one folder 2 ahead and another 1 behind,
// neither has diverged, so the result is Behind with both counts kept.
SyncStatus GitService::workspace_sync_status(const SyncAccumulator& folders, const fs::path& canonical_root) const {
  SyncStatus status;
  // The time comes from the root's repository alone. If that cannot be opened, the time is left
  // empty and the state is still reported.
  try {
    std::optional<Repository> root_repo = open_if_present(canonical_root);
    status.last_sync_unix = root_repo ? last_sync_unix(root_repo->get()) : std::nullopt;
  } catch (const WrenError&) {
    status.last_sync_unix = std::nullopt;
  }
  status.ahead = folders.ahead;
  status.behind = folders.behind;
  if (!folders.any_visited) {
    status.state = SyncState::NeverSynced;
  } else if (folders.any_diverged) {
    // Tested before the counts, because a diverged folder adds to both and would otherwise be
    // shown as merely behind.
    status.state = SyncState::Diverged;
  } else if (folders.all_never_synced) {
    // Must come before the count tests: unsent commits of a never synced folder are counted as
    // ahead. If just some folders were never synced, those counts make the whole Ahead instead.
    status.state = SyncState::NeverSynced;
  } else if (folders.behind != 0) {
    status.state = SyncState::Behind;
  } else if (folders.ahead != 0) {
    status.state = SyncState::Ahead;
  } else {
    status.state = SyncState::InSync;
  }
  return status;
}

}  // namespace wren::git_service

namespace wren::git_service {

// Returns nothing when no remote is configured, before the token is looked at. Otherwise both
// token and URL are checked here, ahead of any connection.
std::optional<SyncTarget> sync_target(const GitService& service, const std::string& workspace_root,
                                      const std::string& token) {
  fs::path root = canonicalize(workspace_root, "canonicalize");
  auto remote = service.get_sync_remote(root.string());
  if (!remote) return std::nullopt;
  check_sync_token(token);
  // The configuration may have been edited by hand since it was set.
  check_sync_url(remote->url);
  return SyncTarget{std::move(root), std::move(remote->url)};
}

void for_each_sync_folder(GitService& service, const fs::path& root, const std::vector<fs::path>& folders,
                          const std::function<void(git_repository*, const fs::path&)>& step) {
  for (const auto& folder : folders) {
    fs::path relative = relative_to_root(folder, root);
    // An empty relative path stands for the root, but also results for a folder outside it, so the
    // paths themselves are compared to tell the two apart.
    if (relative.empty() && !same_path(folder, root)) {
      // A folder reached through a link to elsewhere would otherwise take the root's branch.
      log::logger("git_service")->warn("Not syncing {}: it lies outside the workspace",
                                       path_util::lossy_utf8(folder.native()));
      continue;
    }
    if (!is_syncable_key(folder_key(relative))) {
      log::logger("git_service")->warn("Not syncing {}: its folder key is not a valid branch name",
                                       path_util::lossy_utf8(folder.native()));
      continue;
    }
    fs::path shadow = service.shadow_dir_for(folder);
    // The lock covers opening the repository and the whole step, and is taken for one folder at a
    // time. An exception from the step ends the loop, and folders already handled keep their
    // results.
    service.with_repo_locks({shadow}, [&] {
      Repository repo = service.open_shadow_repo(folder);
      step(repo.get(), relative);
    });
  }
}

SyncStatus GitService::sync_fetch(const std::string& workspace_root, const std::string& token) {
  auto target = sync_target(*this, workspace_root, token);
  if (!target) return SyncStatus{SyncState::NoRemote, 0, 0, std::nullopt};
  SyncAccumulator folders;
  // A status check makes no folder: one the remote has and this device lacks is behind.
  RemoteFolders covered = sync_folders(target->root, target->url, token, false);
  for_each_sync_folder(*this, target->root, covered.present, [&](git_repository* repo, const fs::path& relative) {
    folders.add(fetch_folder(repo, target->url, token, relative));
  });
  // Each missing folder counts as one behind, since its real number of commits is unknown. Two of
  // them beside folders in sync give Behind with a count of 2.
  for (uint32_t i = 0; i < covered.missing; ++i) folders.add(SyncStatus{SyncState::Behind, 0, 1, std::nullopt});
  return workspace_sync_status(folders, target->root);
}

}  // namespace wren::git_service

// Push: a folder's new commits go to its branch on the remote, never forced; a folder the remote
// has moved ahead of is refused until it is pulled.
#include <fmt/format.h>

#include "error.hpp"
#include "git_service/folder_key.hpp"
#include "git_service/git_service.hpp"
#include "path_util.hpp"
#include "sigpipe_guard.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

// The server's answer for each reference: a status text means it refused the update, even
// when libgit2 reports the push itself as a success.
struct PushRefusal {
  std::optional<std::string> status;
};

int note_refusal(const char* /*refname*/, const char* status, void* payload) {
  auto& refusal = *static_cast<PushRefusal*>(payload);
  if (status && !refusal.status) refusal.status = status;
  return 0;
}

// The push callbacks share one payload, so the credentials ride along with the refusal and
// the lease: the tip the remote branch must still be at for a push that replaces it.
struct PushPayload {
  SyncCredentials credentials;
  PushRefusal refusal;
  const git_oid* lease = nullptr;
  bool lease_broken = false;
};

constexpr std::string_view MOVED_WHILE_SEALING =
    "The remote changed while this device was sealing its history. Sync again to take those changes in.";

// The server would refuse a changed branch too (the update names the tip it replaces); this
// stops before anything is sent.
int hold_lease(const git_push_update** updates, size_t count, void* payload) {
  auto& push = *static_cast<PushPayload*>(payload);
  if (!push.lease) return 0;
  for (size_t i = 0; i < count; ++i) {
    if (!git_oid_equal(&updates[i]->src, push.lease)) {
      push.lease_broken = true;
      git_error_set_str(GIT_ERROR_CALLBACK, std::string(MOVED_WHILE_SEALING).c_str());
      return GIT_EUSER;
    }
  }
  return 0;
}

int push_credentials(git_credential** out, const char* url, const char* username, unsigned int types, void* payload) {
  return token_credentials(out, url, username, types, &static_cast<PushPayload*>(payload)->credentials);
}

int push_update_reference(const char* refname, const char* status, void* payload) {
  return note_refusal(refname, status, &static_cast<PushPayload*>(payload)->refusal);
}

[[noreturn]] void refuse(const std::string& status) {
  bool behind = status.find("fast-forward") != std::string::npos || status.find("fetch first") != std::string::npos;
  throw WrenError::sync(behind ? SyncError::NotFastForward : SyncError::Other,
                        "The remote refused the update: " + status);
}

// With a lease, the branch is replaced (not only moved forward) while the remote still holds
// the leased tip.
void push_branch(git_repository* repo, const std::string& url, const std::string& token, const std::string& refspec,
                 const git_oid* lease = nullptr) {
  // Before the remote: freeing it closes the connection, which writes too.
  SigpipeGuard broken_connection_is_an_error;
  Remote remote = anonymous_remote(repo, url);
  PushPayload payload{credentials_for(url, token), {}, lease};
  git_push_options options = GIT_PUSH_OPTIONS_INIT;
  options.callbacks.credentials = push_credentials;
  options.callbacks.push_update_reference = push_update_reference;
  options.callbacks.push_negotiation = hold_lease;
  options.callbacks.payload = &payload;
  options.follow_redirects = GIT_REMOTE_REDIRECT_NONE;
  std::string spec = refspec;
  char* specs[] = {spec.data()};
  git_strarray refspecs{specs, 1};
  git_error_clear();
  int rc = git_remote_push(remote.get(), &refspecs, &options);
  if (payload.lease_broken) throw WrenError::sync(SyncError::NotFastForward, std::string(MOVED_WHILE_SEALING));
  if (rc < 0) fail_sync(rc);
  if (payload.refusal.status) refuse(*payload.refusal.status);
}

std::string branch_refspec(git_repository* repo, const std::string& folder_key_text, bool replacing) {
  return (replacing ? "+refs/heads/" : "refs/heads/") + current_branch_name(repo) + ":" +
         std::string(REMOTE_BRANCH_PREFIX) + folder_key_text;
}

// The remote holds HEAD now: so does the tracking reference.
SyncStatus pushed(git_repository* repo, const std::string& folder_key_text) {
  if (Commit head = head_commit(repo)) {
    git_reference* raw = nullptr;
    std::string tracking = std::string(TRACKING_PREFIX) + folder_key_text;
    if (git_reference_create(&raw, repo, tracking.c_str(), git_commit_id(head.get()), 1, "sync: pushed") == 0) {
      git_reference_free(raw);
    }
  }
  record_sync_time(repo);
  return folder_status(repo, folder_key_text);
}

[[noreturn]] void pull_first(const fs::path& relative_folder) {
  throw WrenError::sync(SyncError::NotFastForward,
                        fmt::format("{} has changes on the remote this device does not. Pull first \u2014 pushing "
                                    "over them would destroy the remote's history.",
                                    describe_folder(relative_folder)));
}

// This device sealed the folder's history and the remote still holds it in the clear: the
// sealed history replaces it, leased on the tip fetched just now, once it holds everything that
// tip held (a pull seals and takes in what others added). Then the readable copy behind the
// tracking reference leaves this disk.
SyncStatus replace_plain_remote(git_repository* repo, const std::string& url, const std::string& token,
                                const fs::path& relative_folder, const crypto::MasterKey* key) {
  const std::string folder_key_text = folder_key(relative_folder);
  const git_oid plain_tip = *remote_tracking_target(repo, folder_key_text);
  if (!seal_plain_remote(repo, plain_tip, key).held) pull_first(relative_folder);
  push_branch(repo, url, token, branch_refspec(repo, folder_key_text, true), &plain_tip);
  SyncStatus status = pushed(repo, folder_key_text);
  drop_unreachable_objects(repo);
  return status;
}

}  // namespace

std::string describe_folder(const fs::path& relative_folder) {
  if (relative_folder.empty()) return "the workspace root";
  return "\"" + path_util::lossy_utf8(relative_folder.native()) + "\"";
}

SyncStatus push_folder(const GitService& service, git_repository* repo, const std::string& url, const std::string& token,
                       const fs::path& workspace_root, const fs::path& relative_folder, const crypto::MasterKey* key) {
  commit_before_sync(service, repo, key, workspace_root);
  SyncStatus status = fetch_folder(repo, url, token, relative_folder);
  const std::string folder_key_text = folder_key(relative_folder);
  switch (remote_standing(repo, folder_key_text)) {
    case RemoteStanding::SealedOverClear:
      throw RemoteSealedFirst{};
    case RemoteStanding::ClearUnderSeal:
      return replace_plain_remote(repo, url, token, relative_folder, key);
    case RemoteStanding::Alike:
      break;
  }
  switch (status.state) {
    case SyncState::Ahead:
    case SyncState::NeverSynced:
      push_branch(repo, url, token, branch_refspec(repo, folder_key_text, false));
      return pushed(repo, folder_key_text);
    case SyncState::Behind:
      throw WrenError::sync(SyncError::NotFastForward,
                            fmt::format("The remote is ahead of this device for {}. Pull first.",
                                        describe_folder(relative_folder)));
    case SyncState::Diverged:
      pull_first(relative_folder);
    default:
      return status;
  }
}

namespace {

SyncStatus push_workspace(GitService& service, const SyncTarget& target, const std::string& token,
                          const crypto::MasterKey* key) {
  std::vector<fs::path> folders = tracked_folders(target.root);
  auto is_root = [&](const fs::path& folder) {
    return std::equal(folder.begin(), folder.end(), target.root.begin(), target.root.end());
  };
  if (std::none_of(folders.begin(), folders.end(), is_root)) folders.insert(folders.begin(), target.root);
  SyncAccumulator accumulated;
  for_each_sync_folder(service, target.root, folders, [&](git_repository* repo, const fs::path& relative) {
    accumulated.add(push_folder(service, repo, target.url, token, target.root, relative, key));
  });
  return service.workspace_sync_status(accumulated, target.root);
}

}  // namespace

SyncStatus GitService::sync_push(const std::string& workspace_root, const std::string& token,
                                 const crypto::MasterKey* key) {
  auto target = sync_target(*this, workspace_root, token);
  if (!target) return SyncStatus{SyncState::NoRemote, 0, 0, std::nullopt};
  return joining_the_seal(*this, target->root, key, [&] { return push_workspace(*this, *target, token, key); });
}

}  // namespace wren::git_service

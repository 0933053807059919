// The facade's sync operations: the git remote, the folder-sync policy, and the sync wording.
#include <git2.h>

#include "git_service/handles.hpp"
#include "lib.hpp"
#include "sync_wording.hpp"

namespace wren {

using crypto::key_pointer;

std::optional<git_service::SyncRemote> WrenCore::get_sync_remote(const std::string& workspace_root) const {
  return app_->history().get_sync_remote(workspace_root);
}

// Only the address and user name are handed over here. The token is not part of the remote; fetch,
// pull and push each receive it from the caller.
void WrenCore::set_sync_remote(const std::string& workspace_root, const std::string& url,
                               const std::string& username) const {
  app_->history().set_sync_remote(workspace_root, url, username);
}

void WrenCore::clear_sync_remote(const std::string& workspace_root) const {
  app_->history().clear_sync_remote(workspace_root);
}

// Needs the token but, unlike sync_pull and sync_push, no workspace key.
git_service::SyncStatus WrenCore::sync_fetch(const std::string& workspace_root, const std::string& token) const {
  return app_->history().sync_fetch(workspace_root, token);
}

git_service::SyncStatus WrenCore::recorded_sync_status(const std::string& workspace_root) const {
  return app_->history().recorded_sync_status(workspace_root);
}

git_service::PullResult WrenCore::sync_pull(const std::string& workspace_root, const std::string& token) const {
  // The key copy lives only for the call and is wiped when it ends.
  std::optional<crypto::MasterKey> key = key_for_folder(*app_, workspace_root);
  // The key must stay a named local until this call returns, because the argument is made from it.
  return app_->history().sync_pull(workspace_root, token, key_pointer(key));
}

// The key is looked up first, as in sync_pull, so if that lookup throws, the push is never
// started.
git_service::SyncStatus WrenCore::sync_push(const std::string& workspace_root, const std::string& token) const {
  std::optional<crypto::MasterKey> key = key_for_folder(*app_, workspace_root);
  return app_->history().sync_push(workspace_root, token, key_pointer(key));
}

// The setting belongs to libgit2 and so holds for the whole process, not for one workspace.
void WrenCore::configure_tls(const std::string& ca_bundle_path) const {
  // The library has to be initialised before its options or error state are used.
  git_service::ensure_libgit2();
  // Drops a message left by an earlier failure, which the exception below would otherwise report
  // as its own. This matters most for a rejected path, where libgit2 is not called and sets no new
  // message.
  git_error_clear();
  // A C string ends at its first NUL, so "/etc/ca" followed by NUL and "x" would be taken as
  // "/etc/ca"; such a path is refused before the call. The nullptr means that no certificate
  // directory is given, only the bundle file.
  if (ca_bundle_path.find('\0') != std::string::npos ||
      git_libgit2_opts(GIT_OPT_SET_SSL_CERT_LOCATIONS, ca_bundle_path.c_str(), nullptr) < 0) {
    throw WrenError::generic("Failed to configure TLS CA bundle: " + git_service::last_git_error());
  }
}

std::string WrenCore::describe_sync_error(SyncError kind, const std::string& detail) const {
  return sync_wording::describe_sync_error(kind, detail);
}

std::string WrenCore::describe_sync_status(const git_service::SyncStatus& status) const {
  return sync_wording::describe_sync_status(status);
}

sync::SyncOutcomeText WrenCore::describe_sync_outcome(const sync::SyncOutcome& outcome) const {
  return sync_wording::describe_sync_outcome(outcome);
}

// Unlike describe_sync_outcome, this starts from a bare message, and the wording may depend on
// whether the user asked for the sync.
sync::SyncOutcomeText WrenCore::describe_sync_failure(const std::string& message, bool user_initiated) const {
  return sync_wording::apply_noise_rule(message, user_initiated);
}

std::string WrenCore::describe_conflicted_copies(uint32_t count) const {
  return sync_wording::describe_conflicted_copies(count);
}

// The fixed texts here and in the device methods below are copied into strings that the caller
// owns.
std::string WrenCore::conflicted_copy_explanation() const {
  return std::string(sync_wording::CONFLICTED_COPY_EXPLANATION);
}

std::string WrenCore::describe_device_removal_effect() const { return std::string(sync_wording::DEVICE_REMOVAL_EFFECT); }

std::string WrenCore::describe_device_removed() const { return std::string(sync_wording::DEVICE_REMOVED); }

std::string WrenCore::describe_cannot_remove_this_device() const {
  return std::string(sync_wording::CANNOT_REMOVE_THIS_DEVICE);
}

// Nothing from app_ is passed along, so the caller must gather the current conditions before
// asking for a plan.
auto_sync::SyncPlan WrenCore::plan_history_sync(auto_sync::SyncTrigger trigger,
                                                const auto_sync::SyncConditions& conditions) const {
  return auto_sync::plan_history_sync(trigger, conditions);
}

// Four bools in a row: swapping two still compiles, so the order here and in the forwarded call
// must match.
sync::SyncAffordances WrenCore::resolve_sync_affordances(bool has_workspace, bool folder_sharing_enabled,
                                                         bool folder_is_in_synced_location,
                                                         bool has_configured_remote) const {
  return auto_sync::resolve_sync_affordances(has_workspace, folder_sharing_enabled, folder_is_in_synced_location,
                                             has_configured_remote);
}

// The new identity is only returned; set_this_device is the separate call that hands one to the
// history.
history_pack::DeviceIdentity WrenCore::new_device_identity(const std::string& label) const {
  return auto_sync::new_device_identity(label);
}

history_pack::DeviceSummary WrenCore::describe_device(const std::string& refs) const {
  return auto_sync::describe_device(refs);
}

}  // namespace wren

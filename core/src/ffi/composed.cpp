/*
 * Hands requests on to the auto-sync and sync-wording code with their arguments unchanged, and
 * raises a session's cancel flag itself. It keeps no state, so the results depend on the arguments
 * and the functions called.
 */
#include "ffi/composed.hpp"

#include <atomic>

#include "auto_sync.hpp"
#include "sync_wording.hpp"

namespace wren::ffi {

void cancel_assistant_stream(session::DocumentSession& session) {
  // The old value is ignored, so cancelling twice equals cancelling once. Nothing here waits for
  // the stream to stop or lowers the flag again.
  session.cancel_flag->exchange(true, std::memory_order_seq_cst);
}

history_pack::DeviceIdentity new_device_identity(std::string label) {
  return auto_sync::new_device_identity(std::move(label));
}

sync::SyncOutcomeText describe_sync_failure(std::string message, bool user_initiated) {
  return sync_wording::apply_noise_rule(std::move(message), user_initiated);
}

sync::SyncAffordances resolve_sync_affordances(bool has_workspace, bool folder_sharing_enabled,
                                               bool folder_is_in_synced_location,
                                               bool has_configured_remote) {
  return auto_sync::resolve_sync_affordances(has_workspace, folder_sharing_enabled, folder_is_in_synced_location,
                                             has_configured_remote);
}

std::string describe_conflicted_copies(uint32_t count) { return sync_wording::describe_conflicted_copies(count); }
std::string describe_moved_own_text(const std::vector<std::string>& copies) {
  return sync_wording::describe_moved_own_text(copies);
}

}  // namespace wren::ffi

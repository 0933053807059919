#include "ffi/composed.hpp"

#include <atomic>

#include <fmt/format.h>

namespace wren::ffi {

void cancel_assistant_stream(session::DocumentSession& session) {
  session.cancel_flag->exchange(true, std::memory_order_seq_cst);
}

history_pack::DeviceIdentity new_device_identity(std::string label) {
  auto id = history_pack::random_hex(16);
  auto nonce = history_pack::random_hex(8);
  return {std::move(id), std::move(label), std::move(nonce)};
}

sync::SyncOutcomeText describe_sync_failure(std::string message, bool user_initiated) {
  sync::SyncOutcomeText text;
  if (user_initiated) text.banner = message;
  text.status_line = std::move(message);
  return text;
}

sync::SyncAffordances resolve_sync_affordances(bool has_workspace, bool folder_sharing_enabled,
                                               bool folder_is_in_synced_location,
                                               bool has_configured_remote) {
  const bool shared = folder_sharing_enabled || folder_is_in_synced_location;
  return {
      .folder = has_workspace && shared,
      .git_remote = has_workspace && has_configured_remote,
      .set_up = has_workspace && !shared && !has_configured_remote,
  };
}

std::string describe_conflicted_copies(uint32_t count) {
  if (count == 1) return "1 file was changed on two devices \u2014 both versions kept";
  return fmt::format("{} files were changed on two devices \u2014 both versions kept", count);
}

}  // namespace wren::ffi

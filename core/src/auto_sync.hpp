// The folder-sync policy: when an automatic exchange of history through the synced folder goes
// ahead, which sync controls a workspace offers, and the device records the facade makes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "git_service/history_pack.hpp"
#include "sync_records.hpp"

namespace wren::auto_sync {

enum class SyncTrigger : uint8_t { AppForegrounded, AppBackgrounding, Periodic, DocumentSaved };

struct SyncConditions {
  int64_t now = 0;
  std::optional<int64_t> last_export_at;
  // None: nothing new to publish.
  std::optional<int64_t> newest_unexported_commit_at;
  bool other_devices_changed = false;
  bool folder_is_settling = false;
  bool operator==(const SyncConditions&) const = default;
};

struct SyncPlan {
  bool export_ = false;
  bool import_ = false;
  // Seconds until the front end should ask again; 0: wait for a real event.
  uint64_t check_again_in = 0;
  std::string reason;
  bool operator==(const SyncPlan&) const = default;
};

// A pause in editing this long publishes the newest commit; an export this old is refreshed.
inline constexpr int64_t EDIT_PAUSE_SECONDS = 90;
inline constexpr int64_t EXPORT_REFRESH_SECONDS = 900;
inline constexpr uint64_t ASK_AGAIN_SECONDS = 60;

SyncPlan plan_history_sync(SyncTrigger trigger, const SyncConditions& conditions);

sync::SyncAffordances resolve_sync_affordances(bool has_workspace, bool folder_sharing_enabled,
                                               bool folder_is_in_synced_location, bool has_configured_remote);

// 32 hex digits of id and 16 of nonce from the system's secure random source.
history_pack::DeviceIdentity new_device_identity(std::string label);
// The Devices row of a sidecar file's bytes; fails as reading the sidecar fails.
history_pack::DeviceSummary describe_device(std::string_view sidecar_bytes);

}  // namespace wren::auto_sync

#include "auto_sync.hpp"

#include <limits>

namespace wren::auto_sync {
namespace {

// now − then without overflow: a time far in the past saturates, one in the future is negative.
int64_t seconds_since(int64_t now, int64_t then) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(now, then, &difference)) {
    return then < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return difference;
}

}  // namespace

SyncPlan plan_history_sync(SyncTrigger trigger, const SyncConditions& conditions) {
  if (conditions.folder_is_settling) return {false, false, ASK_AGAIN_SECONDS, "the sync folder is still downloading"};
  bool import_now = false;
  switch (trigger) {
    case SyncTrigger::AppForegrounded:
      import_now = true;
      break;
    case SyncTrigger::Periodic:
      import_now = conditions.other_devices_changed;
      break;
    case SyncTrigger::AppBackgrounding:
    case SyncTrigger::DocumentSaved:
      break;
  }
  if (!conditions.newest_unexported_commit_at) {
    return {false, import_now, 0, import_now ? "reading other devices' work" : "nothing to exchange"};
  }
  const bool export_now =
      trigger == SyncTrigger::AppBackgrounding || !conditions.last_export_at ||
      seconds_since(conditions.now, *conditions.newest_unexported_commit_at) >= EDIT_PAUSE_SECONDS ||
      seconds_since(conditions.now, *conditions.last_export_at) >= EXPORT_REFRESH_SECONDS;
  if (export_now) {
    return {true, import_now, 0,
            import_now ? "publishing this device's work and reading everyone else's" : "publishing this device's work"};
  }
  return {false, import_now, ASK_AGAIN_SECONDS,
          import_now ? "reading other devices' work" : "waiting for a pause in editing before publishing"};
}

sync::SyncAffordances resolve_sync_affordances(bool has_workspace, bool folder_sharing_enabled,
                                               bool folder_is_in_synced_location, bool has_configured_remote) {
  const bool shared = folder_sharing_enabled || folder_is_in_synced_location;
  return {
      .folder = has_workspace && shared,
      .git_remote = has_workspace && has_configured_remote,
      .set_up = has_workspace && !shared && !has_configured_remote,
  };
}

history_pack::DeviceIdentity new_device_identity(std::string label) {
  auto id = history_pack::random_hex(history_pack::DEVICE_ID_BYTES);
  auto nonce = history_pack::random_hex(8);
  return {std::move(id), std::move(label), std::move(nonce)};
}

history_pack::DeviceSummary describe_device(std::string_view sidecar_bytes) {
  return history_pack::describe_device(sidecar_bytes);
}

}  // namespace wren::auto_sync

// The few results the export layer composes itself instead of calling one core operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "git_service/history_pack.hpp"
#include "session.hpp"
#include "sync_records.hpp"

namespace wren::ffi {

// One sequentially consistent store of true into the session's assistant cancel flag; no lock.
void cancel_assistant_stream(session::DocumentSession& session);

// A fresh identity: 32 hex digits of id and 16 of nonce from the system random source.
history_pack::DeviceIdentity new_device_identity(std::string label);

sync::SyncOutcomeText describe_sync_failure(std::string message, bool user_initiated);

sync::SyncAffordances resolve_sync_affordances(bool has_workspace, bool folder_sharing_enabled,
                                               bool folder_is_in_synced_location,
                                               bool has_configured_remote);

std::string describe_conflicted_copies(uint32_t count);

inline constexpr std::string_view CONFLICTED_COPY_EXPLANATION =
    "Your version was left exactly as it was. The other device's version is alongside it.";
inline constexpr std::string_view DEVICE_REMOVAL_EFFECT =
    "Removing a device takes its history out of this folder and off this device. If that device "
    "is still running, it will publish again next time it syncs.";
inline constexpr std::string_view DEVICE_REMOVED =
    "Removed. If that device is still running, it will publish again.";
inline constexpr std::string_view CANNOT_REMOVE_THIS_DEVICE =
    "This is the device you're using. Turn off folder sync instead.";

}  // namespace wren::ffi

// The few results the export layer composes itself instead of calling one core operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "git_service/history_pack.hpp"
#include "session.hpp"
#include "sync_records.hpp"
#include "sync_wording.hpp"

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
std::string describe_moved_own_text(const std::vector<std::string>& copies);

inline constexpr std::string_view CONFLICTED_COPY_EXPLANATION = sync_wording::CONFLICTED_COPY_EXPLANATION;
inline constexpr std::string_view DEVICE_REMOVAL_EFFECT = sync_wording::DEVICE_REMOVAL_EFFECT;
inline constexpr std::string_view DEVICE_REMOVED = sync_wording::DEVICE_REMOVED;
inline constexpr std::string_view CANNOT_REMOVE_THIS_DEVICE = sync_wording::CANNOT_REMOVE_THIS_DEVICE;

}  // namespace wren::ffi

// Every sentence the front end shows about git-remote and folder sync: it supplies the facts and
// shows what it gets, so every front end speaks alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "git_service/sync.hpp"
#include "sync_records.hpp"

namespace wren::sync_wording {

inline constexpr std::string_view CONFLICTED_COPY_EXPLANATION =
    "Your version was left exactly as it was. The other device's version is alongside it.";
inline constexpr std::string_view DEVICE_REMOVAL_EFFECT =
    "Removing a device takes its history out of this folder and off this device. If that device "
    "is still running, it will publish again next time it syncs.";
inline constexpr std::string_view DEVICE_REMOVED = "Removed. If that device is still running, it will publish again.";
inline constexpr std::string_view CANNOT_REMOVE_THIS_DEVICE =
    "This is the device you're using. Turn off folder sync instead.";

// The core's own sentence for the kind; `detail` (libgit2's text) is used only for Other.
std::string describe_sync_error(SyncError kind, const std::string& detail);
std::string describe_sync_status(const git_service::SyncStatus& status);
sync::SyncOutcomeText describe_sync_outcome(const sync::SyncOutcome& outcome);
// An automatic exchange never raises a banner; a status line is always allowed.
sync::SyncOutcomeText apply_noise_rule(std::string message, bool user_initiated);
std::string describe_conflicted_copies(uint32_t count);
// For copies another device made of this device's text (their paths in the workspace): where
// that text is now, and that the note holds the other device's version.
std::string describe_moved_own_text(const std::vector<std::string>& copies);

}  // namespace wren::sync_wording

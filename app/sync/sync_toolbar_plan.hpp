// What the header bar's sync controls show for a window: a folder sync button when the folder
// syncs or shares history, a git remote button when a remote is configured, each with its icon,
// help text and whether its sync runs (which disables it and shows progress in place of the icon).
#pragma once

#include <optional>
#include <string>

#include "sync/folder_sync_model.hpp"
#include "sync/sync_model.hpp"

namespace wren::app {

struct SyncButtonPlan {
  std::string icon;
  std::string helpText;
  bool busy = false;
  bool operator==(const SyncButtonPlan&) const = default;
};

struct SyncToolbarPlan {
  std::optional<SyncButtonPlan> folder, gitRemote;
  bool operator==(const SyncToolbarPlan&) const = default;
};

inline constexpr const char* kSyncNowIcon = "emblem-synchronizing-symbolic";
inline constexpr const char* kLockedIcon = "changes-prevent-symbolic";
inline constexpr const char* kLockedHelp =
    "Locked: this workspace's history is encrypted. Enter its recovery code in Settings to unlock it.";

// The icon of a remote's state, shared by the toolbar and the status line of the remote form.
const char* syncStateIcon(wrenfold_core::SyncState state);

SyncToolbarPlan planSyncToolbar(const SyncModel& git, FolderSyncModel& folder, bool hasWorkspace);

}  // namespace wren::app

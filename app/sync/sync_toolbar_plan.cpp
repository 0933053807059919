/*
 * Turns the current state of the git model and the folder model into plain button values that can
 * be compared. The folder model decides which of the two controls is offered, given whether a
 * remote is configured; the code here then fills in icon, text and busy flag. A lock changes just
 * the help text of the folder button, but both icon and text of the remote's.
 */
#include "sync/sync_toolbar_plan.hpp"

namespace wren::app {
namespace core = wrenfold_core;

const char* syncStateIcon(core::SyncState state) {
  switch (state) {
    case core::SyncState::inSync:
      return "emblem-ok-symbolic";
    case core::SyncState::ahead:
      return "go-up-symbolic";
    case core::SyncState::behind:
      return "go-down-symbolic";
    case core::SyncState::diverged:
      return "media-playlist-shuffle-symbolic";
    case core::SyncState::noRemote:
    case core::SyncState::neverSynced:
      break;
  }
  // A switch without a match also ends here, so the caller gets a usable icon name and not null.
  return "content-loading-symbolic";
}

SyncToolbarPlan planSyncToolbar(const SyncModel& git, FolderSyncModel& folder, bool hasWorkspace) {
  const core::SyncAffordances offered = folder.syncAffordances(hasWorkspace, git.hasConfiguredRemote());
  SyncToolbarPlan plan;
  if (offered.folder) {
    const auto& provider = folder.location().displayName();
    plan.folder = SyncButtonPlan{kSyncNowIcon, provider ? "Sync now, through " + *provider : "Sync now", folder.isBusy()};
    if (git.isLocked()) plan.folder->helpText = kLockedHelp;
  }
  // Tested before the status, so a locked workspace shows the lock even if its status reads as in
  // sync.
  if (offered.gitRemote && git.isLocked()) {
    plan.gitRemote = SyncButtonPlan{kLockedIcon, std::string("Git remote \u2014 ") + kLockedHelp, git.isBusy()};
  } else if (offered.gitRemote) {
    const auto& status = git.status();
    plan.gitRemote = SyncButtonPlan{status ? syncStateIcon(status->state) : kSyncNowIcon,
                                    status ? "Git remote \u2014 " + git.core().describeSyncStatus(*status)
                                           : "Sync to git remote",
                                    git.isBusy()};
  }
  return plan;
}

}  // namespace wren::app

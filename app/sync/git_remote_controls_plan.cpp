#include "sync/git_remote_controls_plan.hpp"

#include "sync/sync_toolbar_plan.hpp"

namespace wren::app {

GitRemoteControlsPlan planGitRemoteControls(const SyncModel& model) {
  GitRemoteControlsPlan plan;
  // The stored token is never read back into the field: the prompt only says there is one.
  plan.tokenPrompt = model.hasStoredToken() ? "Token saved \u2014 type to replace" : "Personal access token";
  // Not trimmed: a URL of blanks can be saved, and the core says why it is refused.
  plan.canSave = !model.urlDraft().empty();
  plan.canTest = !model.isBusy() && model.hasStoredToken();
  plan.busy = model.isBusy();
  if (const auto& status = model.status()) {
    plan.status = GitRemoteControlsPlan::StatusLine{model.core().describeSyncStatus(*status), syncStateIcon(status->state)};
    plan.canDisconnect = status->state != wrenfold_core::SyncState::noRemote;
  }
  if (model.errorMessage()) {
    plan.error = model.errorMessage();
  } else if (model.successMessage()) {
    plan.success = model.successMessage();
    const size_t updated = model.lastPullUpdated().size();
    if (updated == 1) plan.pullSummary = "1 note updated";
    if (updated > 1) plan.pullSummary = std::to_string(updated) + " notes updated";
  }
  return plan;
}

}  // namespace wren::app

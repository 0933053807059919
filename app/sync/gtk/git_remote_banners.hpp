// The git remote's two banners over the document: its message (with "Open Sync Settings" for a
// failed or missing token, when the window's panel state is given) and the conflicted copies its
// last pull wrote.
#pragma once

#include <functional>
#include <memory>

#include "shell/panel_state.hpp"
#include "sync/gtk/copies_banner.hpp"
#include "sync/gtk/sync_banner.hpp"
#include "sync/sync_model.hpp"

namespace wren::app {

namespace git_remote_names {
inline constexpr char kMessage[] = "rt.gitSync.message";
inline constexpr char kCopies[] = "rt.gitSync.copies";
inline constexpr char kMovedText[] = "rt.gitSync.movedText";
}  // namespace git_remote_names

// The panel state's settings tab and unfolded git remote settings, then the settings themselves.
void openGitRemoteSettings(PanelState& panels, const std::function<void()>& openSettings);

// `openSettings` is read each time the action is pressed, so a hook set later is the one used.
std::unique_ptr<SyncBanner> makeGitRemoteMessageBanner(SyncModel& model, PanelState* panels,
                                                       const std::function<void()>& openSettings, Scheduler& scheduler);
std::unique_ptr<CopiesBanner> makeConflictedCopiesBanner(SyncModel& model);
// Where this device's text went when another device's version took its place in a note: the
// core's sentence naming the copy, "Open Copy" (which opens it through `open`) and dismiss.
std::unique_ptr<SyncBanner> makeMovedOwnTextBanner(SyncModel& model, std::function<void(const std::string&)> open,
                                                   Scheduler& scheduler);

}  // namespace wren::app

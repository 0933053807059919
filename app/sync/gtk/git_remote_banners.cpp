/*
 * Makes the git remote's three banners by wrapping the sync model in the callbacks that the banner
 * widgets read. Text, lines and actions are worked out from the model whenever a banner asks, so
 * no copy of its state is kept here. The callbacks hold the model by reference, so it must outlive
 * the banners.
 */
#include "sync/gtk/git_remote_banners.hpp"

#include <filesystem>

namespace wren::app {

void openGitRemoteSettings(PanelState& panels, const std::function<void()>& openSettings) {
  // Both settings are in place before the page opens, so it comes up on the right tab with the git
  // section unfolded.
  panels.setSettingsTab(PanelState::SettingsTab::general);
  panels.setExpandGitRemoteSettings(true);
  openSettings();
}

std::unique_ptr<SyncBanner> makeGitRemoteMessageBanner(SyncModel& model, PanelState* panels,
                                                       const std::function<void()>& openSettings, Scheduler& scheduler) {
  // `openSettings` is held by reference, so the caller's function object must live as long as the
  // banner.
  auto action = [&model, panels, &openSettings]() -> std::optional<SyncBannerAction> {
    // Other errors, or a window without panel state, still show their message but get no button.
    if (!panels || !model.errorIsAuthFailure()) return std::nullopt;
    return SyncBannerAction{"Open Sync Settings", [panels, &openSettings] { openGitRemoteSettings(*panels, openSettings); }};
  };
  return std::make_unique<SyncBanner>(
      git_remote_names::kMessage,
      SyncBannerSource{model.changed, [&model] { return model.errorMessage(); }, [&model] { return model.successMessage(); },
                       std::move(action), [&model] { model.dismissMessages(); }},
      scheduler);
}

std::unique_ptr<CopiesBanner> makeConflictedCopiesBanner(SyncModel& model) {
  auto entries = [&model] {
    std::vector<std::vector<std::string>> lines;
    // Each copy is an entry of one line, so three copies count as three in the headline.
    for (const std::string& copy : model.conflictedCopies()) lines.push_back({copy});
    return lines;
  };
  return std::make_unique<CopiesBanner>(
      git_remote_names::kCopies,
      CopiesBannerSource{model.changed, std::move(entries), [&model] { model.acknowledgeConflictedCopies(); }},
      model.sharedCore());
}

std::unique_ptr<SyncBanner> makeMovedOwnTextBanner(SyncModel& model, std::function<void(const std::string&)> open,
                                                   Scheduler& scheduler) {
  auto sentence = [&model]() -> std::optional<std::string> {
    if (model.movedOwnText().empty()) return std::nullopt;
    return model.core().describeMovedOwnText(model.movedOwnText());
  };
  auto action = [&model, open = std::move(open)]() -> std::optional<SyncBannerAction> {
    if (model.movedOwnText().empty() || !model.workspaceRoot()) return std::nullopt;
    // The copy's path is relative to the workspace: "/home/me/notes" and "a.md" give
    // "/home/me/notes/a.md". With several copies the sentence gets them all, but the button opens
    // the first. The path is kept by value, so a press does not read the list again.
    const std::string copy = (std::filesystem::path(*model.workspaceRoot()) / model.movedOwnText().front()).string();
    return SyncBannerAction{"Open Copy", [open, copy] { open(copy); }};
  };
  // The sentence takes the place the message banner uses for errors, and the success text stays
  // empty.
  return std::make_unique<SyncBanner>(
      git_remote_names::kMovedText,
      SyncBannerSource{model.changed, std::move(sentence), [] { return std::optional<std::string>(); }, std::move(action),
                       [&model] { model.acknowledgeMovedOwnText(); }},
      scheduler);
}

}  // namespace wren::app

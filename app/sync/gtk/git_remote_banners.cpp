#include "sync/gtk/git_remote_banners.hpp"

namespace wren::app {

void openGitRemoteSettings(PanelState& panels, const std::function<void()>& openSettings) {
  panels.setSettingsTab(PanelState::SettingsTab::general);
  panels.setExpandGitRemoteSettings(true);
  openSettings();
}

std::unique_ptr<SyncBanner> makeGitRemoteMessageBanner(SyncModel& model, PanelState* panels,
                                                       const std::function<void()>& openSettings, Scheduler& scheduler) {
  auto action = [&model, panels, &openSettings]() -> std::optional<SyncBannerAction> {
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
    for (const std::string& copy : model.conflictedCopies()) lines.push_back({copy});
    return lines;
  };
  return std::make_unique<CopiesBanner>(
      git_remote_names::kCopies,
      CopiesBannerSource{model.changed, std::move(entries), [&model] { model.acknowledgeConflictedCopies(); }},
      model.sharedCore());
}

}  // namespace wren::app

/*
 * Wires publishing into one window: it builds the model from the window's services, then puts the
 * sheet, the win.publish action and a settings page on top of it, and hands model and install to
 * the window's parts.
 */
#include "publishing/gtk/publishing_install.hpp"

#include "publishing/gtk/publishing_page.hpp"

namespace wren::app {

void installPublishing(WindowContext& window) {
  AppModel& app = window.app;
  auto installed = std::make_shared<PublishingInstall>();
  installed->model = PublishingModel::create(PublishingServices{app.core(), window.document->session(), *app.keychain(),
                                                                window.main, window.workers, app.publishingProfilesChanged});
  installed->model->migrateLegacyDefaultProfile(app.userDefaults());
  installed->model->reloadProfiles();
  PanelState& panels = window.panels;
  installed->sheet = std::make_unique<PublishSheet>(
      window.window, installed->model, [&panels] { panels.setSettingsTab(PanelState::SettingsTab::publishing); },
      window.openSettings());
  // The action and the page factory hold the model weakly, so they do not keep it alive: once it
  // is gone the action does nothing and the factory returns no page.
  std::weak_ptr<PublishingModel> weak = installed->model;
  window.actions.on("win.publish", [weak] {
    if (auto model = weak.lock()) model->publishWithDefaultProfile();
  });
  window.settings.addPage([weak](const SettingsHost& host) -> std::unique_ptr<SettingsPage> {
    auto model = weak.lock();
    if (!model) return nullptr;
    return std::make_unique<PublishingPage>(host, model);
  });
  window.parts.add(installed->model);
  // Moved last, since installed is null afterwards.
  window.parts.add(std::move(installed));
}

}  // namespace wren::app

#include "publishing/gtk/publishing_install.hpp"

namespace wren::app {

std::unique_ptr<PublishingInstall> installPublishing(WindowContext& window, EditorViewModel& document, AppModel& app,
                                                     WorkerQueue& workers, MainQueue& main,
                                                     std::function<void()> choosePublishingTab,
                                                     std::function<void()> openSettings) {
  auto installed = std::make_unique<PublishingInstall>();
  installed->model = PublishingModel::create(
      PublishingServices{app.core(), document.session(), *app.keychain(), main, workers, app.publishingProfilesChanged});
  installed->model->migrateLegacyDefaultProfile(app.userDefaults());
  installed->model->reloadProfiles();
  installed->sheet = std::make_unique<PublishSheet>(window.window, installed->model, std::move(choosePublishingTab),
                                                    std::move(openSettings));
  std::weak_ptr<PublishingModel> weak = installed->model;
  window.actions.on("win.publish", [weak] {
    if (auto model = weak.lock()) model->publishWithDefaultProfile();
  });
  return installed;
}

}  // namespace wren::app

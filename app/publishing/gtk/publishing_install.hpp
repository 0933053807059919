// A window's publishing: its model over the window's session, the "Publish" action and the
// publish sheet.
#pragma once

#include <functional>
#include <memory>

#include "document/editor_view_model.hpp"
#include "publishing/gtk/publish_sheet.hpp"
#include "shell/app_model.hpp"
#include "shell/gtk/window_context.hpp"

namespace wren::app {

struct PublishingInstall {
  std::shared_ptr<PublishingModel> model;
  std::unique_ptr<PublishSheet> sheet;
};

// `openSettings` shows the settings on their publishing tab.
std::unique_ptr<PublishingInstall> installPublishing(WindowContext& window, EditorViewModel& document, AppModel& app,
                                                     WorkerQueue& workers, MainQueue& main,
                                                     std::function<void()> openSettings = {});

}  // namespace wren::app

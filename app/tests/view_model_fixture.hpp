// Window controllers on the real core, with a manual clock and main queue, for headless tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/app_model.hpp"
#include "document/editor_view_model.hpp"
#include "support/manual_scheduler.hpp"
#include "temp_dir.hpp"

namespace wren::app::testing {

// Builds view models on a real AppModel whose clock and main queue move only when a test moves
// them, so delayed work runs at a chosen point. Models from one fixture share these services and
// one alert list.
class ViewModelFixture {
 public:
  std::shared_ptr<EditorViewModel> makeModel() {
    auto model = EditorViewModel::create(EditorServices{
        app->core(), clock, main, workers,
        [](const std::string& text, wrenfold_core::DocumentKind) { return "<p>" + text + "</p>"; }, *app});
    model->alert.connect([this](const std::string& title, const std::string& message) {
      alerts.push_back(title + ": " + message);
    });
    return model;
  }

  // Declared first and so destroyed last: appData's directory outlives the AppModel working in it.
  wren::testing::TempDir appData, notes;
  std::shared_ptr<AppModel> app = std::make_shared<AppModel>(appData.str());
  ManualScheduler clock;
  ManualMainQueue main;
  WorkerQueue workers{1};
  std::vector<std::string> alerts;
};

}  // namespace wren::app::testing

// Window controllers on the real core, with a manual clock and main queue, for headless tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assistant/ai_key.hpp"
#include "citations/citations_model.hpp"
#include "settings/preferences_model.hpp"
#include "shell/app_model.hpp"
#include "document/editor_view_model.hpp"
#include "support/manual_scheduler.hpp"
#include "temp_dir.hpp"

namespace wren::app::testing {

// Lets the models' document work run off the main thread and hands its results to this one,
// until none is in flight (renders are not waited for).
inline void settle(ManualMainQueue& main, const std::vector<std::weak_ptr<EditorViewModel>>& models) {
  const auto busy = [&] {
    for (const auto& weak : models) {
      if (const auto model = weak.lock(); model && model->documentWorkPending()) return true;
    }
    return false;
  };
  for (int turn = 0; turn < 10000; ++turn) {
    main.drain();
    if (!busy()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "document work still in flight after 10 s";
}

// Drains the main queue until `done()` holds, for at most 5 s; whether it came to hold.
template <class Done>
bool drainUntil(ManualMainQueue& main, Done done) {
  for (int i = 0; i < 5000 && !done(); ++i) {
    main.drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

class ViewModelFixture {
 public:
  std::shared_ptr<EditorViewModel> makeModel() {
    addAppParts();
    auto model = EditorViewModel::create(EditorServices{
        app->core(), clock, main, workers,
        [](const std::string& text, wrenfold_core::DocumentKind) { return "<p>" + text + "</p>"; }, *app});
    model->alert.connect([this](const std::string& title, const std::string& message) {
      alerts.push_back(title + ": " + message);
    });
    models.push_back(model);
    return model;
  }
  void settle() { testing::settle(main, models); }

  // The parts the app's installs leave, over the manual clock: the preferences, the AI key (over
  // the keychain connected by then) and the library. Made with the first window.
  void addAppParts() {
    if (app->parts().find<PreferencesModel>()) return;
    auto& made = app->parts().add(std::make_shared<PreferencesModel>(*app, clock));
    app->parts().add(std::make_shared<AiKey>(app->keychain()));
    app->parts().add(std::make_shared<CitationsModel>(*app, made));
  }
  PreferencesModel& preferences() {
    addAppParts();
    return PreferencesModel::of(*app);
  }
  AiKey& aiKey() {
    addAppParts();
    return *app->parts().find<AiKey>();
  }
  CitationsModel& citations() {
    addAppParts();
    return *app->parts().find<CitationsModel>();
  }

  wren::testing::TempDir appData, notes;
  std::shared_ptr<AppModel> app = std::make_shared<AppModel>(appData.str());
  ManualScheduler clock;
  ManualMainQueue main;
  WorkerQueue workers{1};
  std::vector<std::string> alerts;
  std::vector<std::weak_ptr<EditorViewModel>> models;
};

}  // namespace wren::app::testing

// GUI tests of whole windows on the real core: one application per test program, and each
// test's data folder, notes folder, core and queues.
#pragma once

#include <adwaita.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "document/gtk/document_window.hpp"
#include "features.hpp"
#include "settings/preferences_model.hpp"
#include "gtk_support.hpp"
#include "support/glib_scheduler.hpp"
#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"
#include "temp_dir.hpp"

namespace wren::app::testing {

// Runs the app installs on `app`, as the app does at start (once; later calls do nothing), with a
// keychain connected before then.
inline void installAppParts(Gtk::Application& application, AppModel& app, Scheduler& scheduler, MainQueue& main,
                            WorkerQueue& workers) {
  if (app.parts().find<PreferencesModel>()) return;
  static ActionHandlers unused;  // the app's actions are not installed in tests
  AppContext context{application, unused, app, scheduler, main, workers, workers, "1.2.3"};
  for (const auto& install : appFeatures().installs) install(context);
}

class DocumentWindowFixture : public ::testing::Test {
 protected:
  static void startApplication(const char* id) {
    startGtk();
    adw_init();
    application = Gtk::Application::create(id, Gio::Application::Flags::NON_UNIQUE);
    application->register_application();
  }
  // A window on `file` in `folder`, not yet shown.
  std::unique_ptr<DocumentWindow> makeWindow(const std::optional<std::string>& file,
                                             const std::optional<std::string>& folder) {
    installAppParts();
    return makeDocumentWindow(application, EditorServices{core, scheduler, main, workers, coreRenderer(core), *app}, file,
                              folder);
  }

  // The app installs, as the app runs them at start; made with the first window, so a test
  // connects its keychain first.
  void installAppParts() { testing::installAppParts(*application, *app, scheduler, main, workers); }
  template <class Part>
  Part& appPart() {
    installAppParts();
    return *app->parts().find<Part>();
  }

  static inline Glib::RefPtr<Gtk::Application> application;
  wren::testing::TempDir appData, notes;
  std::shared_ptr<AppModel> app = std::make_shared<AppModel>(appData.str());
  std::shared_ptr<wrenfold_core::WrenCore> core = app->core();
  GlibScheduler scheduler;
  GlibMainQueue main;
  WorkerQueue workers{1};
};

}  // namespace wren::app::testing

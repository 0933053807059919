// The GTK application: one process per user (default uniqueness, so one core holds every
// document claim); a file argument opens in a window, a folder becomes that window's workspace.
// What its windows hold and what it adds itself come from the top file's lists (AppFeatures).
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_model.hpp"
#include "support/glib_scheduler.hpp"
#include "shell/gtk/style_manager.hpp"
#include "shell/gtk/action_installer.hpp"
#include "support/executors.hpp"
#include "shell/gtk/appearance_binding.hpp"
#include "shell/gtk/editor_window.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class WrenfoldApplication;

// What an app-level install may use and extend: the application, its actions, its model (whose
// parts it adds to) and the process's queues.
struct AppContext {
  Gtk::Application& application;
  ActionHandlers& actions;
  AppModel& app;
  Scheduler& scheduler;
  MainQueue& main;
  WorkerQueue& userInitiated;
  WorkerQueue& utility;
  std::string appVersion;
};

struct AppFeatures {
  // A new window for a file or folder (none: an untitled document), every window feature in it.
  std::function<EditorWindow*(WrenfoldApplication&, const std::optional<std::string>& file,
                              const std::optional<std::string>& folder)>
      makeWindow;
  // Run once at startup, in order, before the app's actions are made.
  std::vector<std::function<void(AppContext&)>> installs;
};

class WrenfoldApplication : public Gtk::Application {
 public:
  static Glib::RefPtr<WrenfoldApplication> create(AppFeatures features);

  // Builds a window for a file or folder (none: an untitled document).
  EditorWindow* openWindow(const std::optional<std::string>& file, const std::optional<std::string>& folder);

  const std::shared_ptr<AppModel>& appModel() const { return appModel_; }
  Scheduler& scheduler() { return scheduler_; }
  Executors& executors() { return *executors_; }
  // The platform's light and dark appearance (tests switch the system's choice through it).
  StyleManager& styleManager() { return *styleManager_; }

 protected:
  explicit WrenfoldApplication(AppFeatures features);
  void on_startup() override;
  void on_activate() override;
  void on_open(const type_vec_files& files, const Glib::ustring& hint) override;

 private:
  void quitAfterAsking();

  AppFeatures features_;
  // Shared by every window: one core holds every document claim.
  std::shared_ptr<AppModel> appModel_;
  std::unique_ptr<StyleManager> styleManager_;
  std::unique_ptr<AppearanceBinding> appearanceBinding_;
  ActionHandlers actions_;
  GlibScheduler scheduler_;
  // Workers post to the main queue: the executors stop them first.
  std::unique_ptr<Executors> executors_;
};

}  // namespace wren::app

// The launch self-test in the running app: the active editor window found through the registry,
// driven through its view model and panels, its editor and preview pages probed by script, and
// the process ended with the run's status. Started from the application's start-up when the
// environment asks for it; without a display it reports that no window can appear.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>

#include "shell/app_model.hpp"
#include "shell/gtk/wrenfold_application.hpp"
#include "shell/smoke_run.hpp"

namespace wren::app {

class DocumentWindow;

class GtkSmokeHost : public SmokeHost {
 public:
  GtkSmokeHost(Gtk::Application& application, AppModel& app) : application_(application), app_(app) {}

  bool findWindow() override;
  void prepareDocument(const std::string& text) override;
  void setViewMode(int mode) override;
  void evaluate(SmokeStage stage, const std::string& script,
                std::function<void(std::optional<std::string>)> done) override;
  std::string windowCounts() override;
  void writeLine(bool toStandardOutput, const std::string& line) override;
  void exit(int status) override;

 private:
  DocumentWindow* window();

  Gtk::Application& application_;
  AppModel& app_;
  std::weak_ptr<class EditorViewModel> target_;
};

// When the self-test is asked for and no display can be opened: prints the no-window outcome and
// gives the exit status. Nothing otherwise (the app starts as usual).
std::optional<int> smokeTestWithoutDisplay();

// The app install: starts the run on the main loop's first turn when the environment asks for
// it; the run lives as long as the process.
void installSmokeTest(AppContext& context);

}  // namespace wren::app

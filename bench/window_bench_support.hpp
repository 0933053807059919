// What the benches of a real window share: GTK and libadwaita started, drawing with the renderer
// the app picks on this display, an application, a scratch folder with a data and a notes folder,
// the window's queues, and the figures printed as median and slowest of the samples.
#pragma once

#include <adwaita.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "document/gtk/document_window.hpp"
#include "gtk_support.hpp"
#include "platform/gtk_renderer_choice.hpp"
#include "support/glib_scheduler.hpp"
#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"

namespace wren::bench {

using Clock = std::chrono::steady_clock;

inline double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline void report(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  std::printf("%-44s median %7.1f ms   slowest %7.1f ms   (%zu samples)\n", what, samples[samples.size() / 2],
              samples.back(), samples.size());
}

class WindowBench {
 public:
  explicit WindowBench(const char* id) {
    app::testing::startGtk();
    // Under Xvfb GL is Mesa's software rasterizer, on which the app draws with cairo: measured
    // with GL, a first frame's shader compiling alone stalls the main loop for whole seconds.
    app::preferCairoOnSoftwareGl();
    adw_init();
    application = Gtk::Application::create(id, Gio::Application::Flags::NON_UNIQUE);
    application->register_application();
    std::filesystem::create_directories(root / "data");
    std::filesystem::create_directories(root / "notes");
    model = std::make_shared<app::AppModel>((root / "data").string());
  }
  ~WindowBench() {
    model.reset();
    std::filesystem::remove_all(root);
  }
  // A window on `note`, shown, once its editor takes keys; null when it never does.
  std::unique_ptr<app::DocumentWindow> openWindow(const std::string& note) {
    auto window = std::make_unique<app::DocumentWindow>(
        application,
        app::EditorServices{model->core(), scheduler, main, workers, app::coreRenderer(model->core()), *model}, note,
        (root / "notes").string());
    window->present();
    if (!app::testing::spinUntil([&] { return window->editor().isReady(); }, std::chrono::seconds(60))) return nullptr;
    return window;
  }

  Glib::RefPtr<Gtk::Application> application;
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("wren-window-bench-" + std::to_string(::getpid()));
  std::shared_ptr<app::AppModel> model;
  app::GlibScheduler scheduler;
  app::GlibMainQueue main;
  app::WorkerQueue workers{2};
};

}  // namespace wren::bench

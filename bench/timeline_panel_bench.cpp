// The file timeline of a note with 10,000 versions, in a real window under Xvfb (run through
// scripts/gui-test): the list loaded off the main thread (the core lists the newest 200 and says
// older ones exist), and the panel shown from the toggle until its rows are on screen. Prints the
// median and the slowest of 10 runs of each.
#include <adwaita.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "document/gtk/document_window.hpp"
#include "gtk_support.hpp"
#include "history/gtk/timeline_panel.hpp"
#include "support/glib_scheduler.hpp"
#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kVersions = 10'000;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  std::printf("%-44s median %7.1f ms   slowest %7.1f ms   (%zu runs)\n", what, samples[samples.size() / 2],
              samples.back(), samples.size());
}

}  // namespace

int main() {
  using namespace wren::app;
  testing::startGtk();
  adw_init();
  auto application = Gtk::Application::create("com.wrenfold.bench.timeline", Gio::Application::Flags::NON_UNIQUE);
  application->register_application();
  const fs::path root = fs::temp_directory_path() / ("wren-timeline-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "data");
  fs::create_directories(root / "notes");
  const std::string note = (root / "notes" / "Note.md").string();
  std::ofstream(note) << "";
  {
    auto app = std::make_shared<AppModel>((root / "data").string());
    // The versions, one save each, straight through the core.
    const auto setupStart = Clock::now();
    {
      auto session = app->core()->newSession();
      session->openFile(note);
      for (int i = 0; i < kVersions; ++i) {
        session->setContent("# Note\n\nversion " + std::to_string(i) + "\n");
        session->saveFile();
      }
    }
    std::printf("made %d versions in %.1f s\n", kVersions, millisSince(setupStart) / 1000);
    GlibScheduler scheduler;
    GlibMainQueue main;
    WorkerQueue workers{2};
    auto window = std::make_unique<DocumentWindow>(
        application, EditorServices{app->core(), scheduler, main, workers, coreRenderer(app->core()), *app}, note,
        (root / "notes").string());
    window->present();
    if (!testing::spinUntil([&] { return window->editor().isReady(); }, 60s)) return 1;
    auto& history = *window->history();
    std::vector<double> loads, shown;
    for (int run = 0; run < 10; ++run) {
      auto start = Clock::now();
      history.loadFileHistory();
      if (!testing::spinUntil([&] { return !history.loading() && !history.fileHistory().empty(); }, 30s)) return 1;
      loads.push_back(millisSince(start));

      start = Clock::now();
      window->panels().setShowingTimeline(true);
      TimelinePanel* panel = nullptr;
      const bool onScreen = testing::spinUntil([&] {
        panel = dynamic_cast<TimelinePanel*>(window->content().panel(PanelState::ActivePane::timeline));
        return panel && panel->get_mapped() && panel->listedCount() > 0 && panel->list().get_first_child() &&
               panel->list().get_first_child()->get_mapped();
      }, 30s);
      if (!onScreen) return 1;
      shown.push_back(millisSince(start));
      if (run == 0) {
        std::printf("listed %u versions; %s\n", panel->listedCount(),
                    panel->truncationNote().get_visible() ? panel->truncationNote().get_text().c_str() : "complete");
      }
      window->panels().setShowingTimeline(false);
      testing::spinFor(200ms);
    }
    report("file history loaded (off the main thread)", loads);
    report("timeline panel shown with its rows", shown);
    window.reset();
    testing::spinFor(100ms);
  }
  fs::remove_all(root);
  return 0;
}

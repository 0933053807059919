// The workspace sidebar on 20,000 notes in a real window under Xvfb (run through
// scripts/gui-test): how long from opening the folder until the tree is drawn, how long a search
// keystroke takes to reach the screen once its 0.3 s wait is over (the core's search included),
// how long a note another program writes takes to show in the tree, and how much the window's
// memory grows with the tree open. Prints the median of the runs.
#include <adwaita.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "document/gtk/document_window.hpp"
#include "features.hpp"
#include "gtk_support.hpp"
#include "platform/gtk_renderer_choice.hpp"
#include "sidebar/gtk/sidebar_view.hpp"
#include "support/glib_scheduler.hpp"

namespace {

namespace fs = std::filesystem;
using namespace wren::app;
using Clock = std::chrono::steady_clock;

constexpr int kNotes = 20000;
constexpr int kRuns = 5;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Spins until the window has drawn a frame after this moment.
void waitForFrame(Gtk::Widget& widget) {
  bool painted = false;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
  const gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
  widget.queue_draw();
  wren::app::testing::spinUntil([&] { return painted; });
  g_signal_handler_disconnect(clock, id);
}

fs::path makeWorkspace() {
  const fs::path root = fs::temp_directory_path() / ("wren-sidebar-bench-" + std::to_string(getpid()));
  for (int i = 0; i < kNotes; ++i) {
    const fs::path folder = root / ("folder-" + std::to_string(i / 500));
    fs::create_directories(folder);
    std::ofstream(folder / ("note-" + std::to_string(i) + ".md"))
        << "# Note " << i << "\n\nA note about topic " << i << " and [[note-" << (i + 1) % kNotes << "]] #tag" << i % 50
        << "\n";
  }
  return root;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  wren::app::testing::startGtk();
  // Drawn as the app draws: with cairo where GL would run on the CPU anyway.
  preferCairoOnSoftwareGl();
  adw_init();
  auto application = Gtk::Application::create("com.wrenfold.bench.sidebar", Gio::Application::Flags::NON_UNIQUE);
  application->register_application();
  const fs::path root = makeWorkspace();
  const fs::path data = root.string() + "-data";
  fs::create_directories(data);
  std::vector<double> treeShown, keystroke, growth, coreSearch, outsideShown;
  {
    auto app = std::make_shared<AppModel>(data.string());
    GlibScheduler scheduler;
    GlibMainQueue main;
    WorkerQueue workers{2};
    // The window's sidebar is a feature the app installs, as it does at start.
    static ActionHandlers unused;
    AppContext context{*application, unused, *app, scheduler, main, workers, workers, "bench"};
    for (const auto& install : appFeatures().installs) install(context);
    for (int run = 0; run < kRuns; ++run) {
      auto window = makeDocumentWindow(
          application, EditorServices{app->core(), scheduler, main, workers, coreRenderer(app->core()), *app},
          std::nullopt, std::nullopt);
      window->set_default_size(1200, 800);
      window->present();
      wren::app::testing::spinUntil([&] { return window->get_mapped(); });
      if (!window->panels().showingWorkspace()) window->panels().toggle(PanelState::ActivePane::workspace);
      SidebarView* view = nullptr;
      wren::app::testing::spinUntil([&] {
        view = dynamic_cast<SidebarView*>(window->content().panel(PanelState::ActivePane::workspace));
        return window->get_mapped() && view;
      });
      if (!view) {
        std::fprintf(stderr, "run %d: the sidebar did not show\n", run);
        return 1;
      }
      wren::app::testing::spinFor(std::chrono::milliseconds(1000));
      const double before = residentMegabytes();

      const auto opened = Clock::now();
      window->model()->openWorkspace(root.string());
      wren::app::testing::spinUntil([&] { return view->tree().rowCount() > 0; }, std::chrono::seconds(60));
      waitForFrame(*view);
      treeShown.push_back(millisSince(opened));
      wren::app::testing::spinFor(std::chrono::milliseconds(500));
      growth.push_back(residentMegabytes() - before);

      const std::string query = "topic " + std::to_string(1234 + run);
      const auto typed = Clock::now();
      view->searchField().set_text(query);
      wren::app::testing::spinUntil([&] { return view->workspace().search().resultsQuery() == query; },
                                    std::chrono::seconds(60));
      waitForFrame(*view);
      keystroke.push_back(millisSince(typed) - 300.0);  // the debounce's wait is not the search's
      const auto coreStart = Clock::now();
      window->model()->session()->searchWorkspace(query);
      window->model()->session()->searchWorkspaceContentRanked(query, false);
      coreSearch.push_back(millisSince(coreStart));

      // Written as another program would, behind the window's back: the folder's watch finds it.
      const fs::path outside = root / ("outside-" + std::to_string(run) + ".md");
      const auto written = Clock::now();
      std::ofstream(outside) << "# Outside\n";
      if (!wren::app::testing::spinUntil([&] { return view->tree().rowOf(outside.string()).has_value(); },
                                         std::chrono::seconds(60))) {
        std::fprintf(stderr, "run %d: the note another program wrote did not show\n", run);
        return 1;
      }
      waitForFrame(*view);
      outsideShown.push_back(millisSince(written));
      fs::remove(outside);
      window->close();
      window.reset();
      wren::app::testing::spinFor(std::chrono::milliseconds(300));
    }
  }
  std::printf("notes: %d, runs: %d (medians)\n", kNotes, kRuns);
  std::printf("folder opened -> tree shown: %.1f ms (goal < 300)\n", median(treeShown));
  std::printf("search keystroke -> results on screen, after the 0.3 s wait: %.1f ms (goal < 150)\n", median(keystroke));
  std::printf("  the core's two searches alone, one after the other: %.1f ms\n", median(coreSearch));
  std::printf("another program's note written -> its row on screen: %.1f ms (goal < 1000)\n", median(outsideShown));
  std::printf("memory growth with the tree open: %.1f MB (goal < 30); first run %.1f ms, %.1f MB\n", median(growth),
              treeShown.front(), growth.front());
  fs::remove_all(root);
  fs::remove_all(data);
  return 0;
}

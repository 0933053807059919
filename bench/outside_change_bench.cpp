// From another program's write to the open note until the window's banner says so, in a real
// window under Xvfb (run through scripts/gui-test): the folder watch, the 250 ms fold of a burst,
// the check and reload on the real core, and the banner opening. Prints the median and the
// slowest of 10 writes, to the revealer opening and to the banner fully slid in.
#include <adwaita.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "document/gtk/document_window.hpp"
#include "gtk_support.hpp"
#include "outside_changes/gtk/outside_change_install.hpp"
#include "support/glib_scheduler.hpp"
#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  std::printf("%-40s median %7.1f ms   slowest %7.1f ms   (%zu writes)\n", what, samples[samples.size() / 2],
              samples.back(), samples.size());
}

}  // namespace

int main() {
  using namespace wren::app;
  testing::startGtk();
  adw_init();
  auto application = Gtk::Application::create("com.wrenfold.bench.outsidechange", Gio::Application::Flags::NON_UNIQUE);
  application->register_application();
  const fs::path root = fs::temp_directory_path() / ("wren-outside-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "data");
  fs::create_directories(root / "notes");
  const std::string note = (root / "notes" / "Note.md").string();
  std::ofstream(note) << "# Note\n";
  {
    auto app = std::make_shared<AppModel>((root / "data").string());
    GlibScheduler scheduler;
    GlibMainQueue main;
    WorkerQueue workers{1};
    auto window = std::make_unique<DocumentWindow>(
        application, EditorServices{app->core(), scheduler, main, workers, coreRenderer(app->core()), *app}, note,
        (root / "notes").string());
    window->present();
    if (!testing::spinUntil([&] { return window->editor().isReady(); }, 60s)) {
      std::fprintf(stderr, "the editor never became ready\n");
      return 1;
    }
    auto& banner = window->outsideChanges().banner();
    auto& changes = window->model()->outsideChanges();
    std::vector<double> opened, slidIn;
    for (int i = 0; i < 10; ++i) {
      changes.dismiss();
      testing::spinUntil([&] { return !banner.get_child_revealed(); });
      testing::spinFor(300ms);
      const auto start = Clock::now();
      std::ofstream(note, std::ios::app) << "line " << i << "\n";
      if (!testing::spinUntil([&] { return banner.get_reveal_child(); }, 10s)) return 1;
      opened.push_back(millisSince(start));
      if (!testing::spinUntil([&] { return banner.get_child_revealed(); }, 10s)) return 1;
      slidIn.push_back(millisSince(start));
    }
    report("outside write -> banner opening", opened);
    report("outside write -> banner fully shown", slidIn);
    window.reset();
    testing::spinFor(100ms);
  }
  fs::remove_all(root);
  return 0;
}

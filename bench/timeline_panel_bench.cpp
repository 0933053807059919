// The file timeline of a note with 10,000 versions, in a real window under Xvfb (run through
// scripts/gui-test): the list loaded off the main thread (the core lists the newest 200 and says
// older ones exist), and the panel shown from the toggle until its rows are on screen. Prints the
// median and the slowest of 10 runs of each.
#include <fstream>

#include "history/gtk/timeline_panel.hpp"
#include "history/version_history_model.hpp"
#include "window_bench_support.hpp"

int main() {
  using namespace std::chrono_literals;
  using namespace wren::app;
  using wren::bench::Clock;
  constexpr int kVersions = 10'000;
  wren::bench::WindowBench bench("com.wrenfold.bench.timeline");
  const std::string note = (bench.root / "notes" / "Note.md").string();
  std::ofstream(note) << "";
  // The versions, one save each, straight through the core.
  const auto setupStart = Clock::now();
  {
    auto session = bench.model->core()->newSession();
    session->openFile(note);
    for (int i = 0; i < kVersions; ++i) {
      session->setContent("# Note\n\nversion " + std::to_string(i) + "\n");
      session->saveFile();
    }
  }
  std::printf("made %d versions in %.1f s\n", kVersions, wren::bench::millisSince(setupStart) / 1000);
  auto window = bench.openWindow(note);
  if (!window) return 1;
  auto& history = *window->parts().find<VersionHistoryModel>();
  std::vector<double> loads, shown;
  for (int run = 0; run < 10; ++run) {
    auto start = Clock::now();
    history.loadFileHistory();
    if (!testing::spinUntil([&] { return !history.loading() && !history.fileHistory().empty(); }, 30s)) return 1;
    loads.push_back(wren::bench::millisSince(start));

    start = Clock::now();
    window->panels().setShowingTimeline(true);
    TimelinePanel* panel = nullptr;
    const bool onScreen = testing::spinUntil(
        [&] {
          panel = dynamic_cast<TimelinePanel*>(window->content().panel(PanelState::ActivePane::timeline));
          return panel && panel->get_mapped() && panel->listedCount() > 0 && panel->list().get_first_child() &&
                 panel->list().get_first_child()->get_mapped();
        },
        30s);
    if (!onScreen) return 1;
    shown.push_back(wren::bench::millisSince(start));
    if (run == 0) {
      std::printf("listed %u versions; %s\n", panel->listedCount(),
                  panel->truncationNote().get_visible() ? panel->truncationNote().get_text().c_str() : "complete");
    }
    window->panels().setShowingTimeline(false);
    testing::spinFor(200ms);
  }
  wren::bench::report("file history loaded (off the main thread)", loads);
  wren::bench::report("timeline panel shown with its rows", shown);
  window.reset();
  testing::spinFor(100ms);
  return 0;
}

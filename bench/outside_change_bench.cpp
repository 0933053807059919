// From another program's write to the open note until the window's banner says so, in a real
// window under Xvfb (run through scripts/gui-test): the folder watch, the 250 ms fold of a burst,
// the check and reload on the real core, and the banner opening. Prints the median and the
// slowest of 10 writes, to the revealer opening and to the banner fully slid in.
#include <fstream>

#include "outside_changes/gtk/outside_change_install.hpp"
#include "window_bench_support.hpp"

int main() {
  using namespace std::chrono_literals;
  using namespace wren::app;
  using wren::bench::Clock;
  wren::bench::WindowBench bench("com.wrenfold.bench.outsidechange");
  const std::string note = (bench.root / "notes" / "Note.md").string();
  std::ofstream(note) << "# Note\n";
  auto window = bench.openWindow(note);
  if (!window) return 1;
  auto& banner = window->parts().find<OutsideChangeWindowPart>()->banner();
  auto& changes = window->model()->outsideChanges();
  std::vector<double> opened, slidIn;
  for (int i = 0; i < 10; ++i) {
    changes.dismiss();
    testing::spinUntil([&] { return !banner.get_child_revealed(); });
    testing::spinFor(300ms);
    const auto start = Clock::now();
    std::ofstream(note, std::ios::app) << "line " << i << "\n";
    if (!testing::spinUntil([&] { return banner.get_reveal_child(); }, 10s)) return 1;
    opened.push_back(wren::bench::millisSince(start));
    if (!testing::spinUntil([&] { return banner.get_child_revealed(); }, 10s)) return 1;
    slidIn.push_back(wren::bench::millisSince(start));
  }
  wren::bench::report("outside write -> banner opening", opened);
  wren::bench::report("outside write -> banner fully shown", slidIn);
  window.reset();
  testing::spinFor(100ms);
  return 0;
}

// Turning encryption on for 1,500 versions with the window open, under Xvfb (run through
// scripts/gui-test): the sealing runs off the main thread while a 10 ms heartbeat on the main loop
// records the longest gap between its beats (goal: none over 100 ms), and the recovery code sheet's
// progress line is read on every beat. The same heartbeat over the window left alone for a second
// before gives the floor. Prints the figures with /proc/loadavg beside them.
#include <fstream>
#include <set>
#include <sstream>

#include "encryption/gtk/encryption_install.hpp"
#include "encryption/gtk/sealing_progress_row.hpp"
#include "features.hpp"
#include "memory_keychain.hpp"
#include "shell/gtk/wrenfold_application.hpp"
#include "widget_lookup.hpp"
#include "window_bench_support.hpp"

namespace {

using namespace std::chrono_literals;
using wren::bench::Clock;

constexpr int kVersions = 1'500;

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string line;
  std::getline(in, line);
  return line;
}

// Beats every 10 ms on the main loop and keeps the longest gap between two beats.
class Heartbeat {
 public:
  explicit Heartbeat(std::function<void()> onBeat) : onBeat_(std::move(onBeat)) {
    connection_ = Glib::signal_timeout().connect(
        [this] {
          const auto now = Clock::now();
          const double gap = std::chrono::duration<double, std::milli>(now - last_).count();
          if (gap > longestGap) {
            longestGap = gap;
            longestGapEndedAt = std::chrono::duration<double, std::milli>(now - born_).count();
          }
          last_ = now;
          ++beats;
          onBeat_();
          return true;
        },
        10);
  }
  ~Heartbeat() { connection_.disconnect(); }

  double longestGap = 0;
  double longestGapEndedAt = 0;  // since the heartbeat began
  int beats = 0;

 private:
  std::function<void()> onBeat_;
  Clock::time_point last_ = Clock::now();
  Clock::time_point born_ = Clock::now();
  Clock::time_point started_ = Clock::now();
  sigc::connection connection_;
};

// A note of a few kilobytes, as notes are, different in every version.
std::string noteText(int version) {
  std::string text = "# Note\n\n";
  for (int line = 0; line < 30; ++line) {
    text += "Paragraph " + std::to_string(line) + " of version " + std::to_string(version) +
            ": plain words about the garden, the weather and the week ahead.\n";
  }
  return text;
}

// Saves `versions` versions of `note` straight through the core.
void makeVersions(wren::app::AppModel& app, const std::string& note, int versions) {
  auto session = app.core()->newSession();
  session->openFile(note);
  for (int i = 0; i < versions; ++i) {
    session->setContent(noteText(i));
    session->saveFile();
  }
}

}  // namespace

int main() {
  using namespace wren::app;
  wren::bench::WindowBench bench("com.wrenfold.bench.sealing");
  bench.model->connectKeychain(std::make_shared<wren::bench::MemoryKeychain>());
  static ActionHandlers unused;
  AppContext context{*bench.application, unused, *bench.model, bench.scheduler, bench.main, bench.workers,
                     bench.workers, "bench"};
  for (const auto& install : appFeatures().installs) install(context);

  const auto notes = bench.root / "notes";
  std::filesystem::create_directories(notes / "older");
  const std::string note = (notes / "Note.md").string();
  const std::string older = (notes / "older" / "Older.md").string();
  std::ofstream(note) << "";
  std::ofstream(older) << "";
  const auto setupStart = Clock::now();
  makeVersions(*bench.model, note, kVersions / 2);
  makeVersions(*bench.model, older, kVersions - kVersions / 2);
  std::printf("made %d versions in %.1f s\n", kVersions, wren::bench::millisSince(setupStart) / 1000);

  auto window = makeDocumentWindow(
      bench.application,
      EditorServices{bench.model->core(), bench.scheduler, bench.main, bench.workers,
                     coreRenderer(bench.model->core()), *bench.model},
      note, notes.string());
  window->present();
  if (!testing::spinUntil([&] { return window->editor().isReady(); }, 60s)) return 1;
  auto& install = *window->parts().find<EncryptionInstall>();
  EncryptionModel& model = install.model();

  model.enable(notes.string());
  if (!model.showingRecoveryCode() || !install.recoveryCodeSheet().shown()) return 1;
  // The sheet's own first showing is not the sealing's: it has settled before the heartbeat starts.
  if (!testing::spinUntil([&] { return install.recoveryCodeSheet().shown()->get_mapped(); }, 10s)) return 1;
  // The same window left alone, for the floor that drawing and the X server set on this machine.
  double idleGap = 0;
  {
    Heartbeat idle([] {});
    testing::spinFor(1s);
    idleGap = idle.longestGap;
  }

  std::set<std::string> shownLines;
  std::string lastLine;
  // Looked up at every beat: the sheet goes once the sealing has ended.
  Heartbeat heartbeat([&] {
    Gtk::Window* shown = install.recoveryCodeSheet().shown();
    if (!shown) return;
    auto* row = testing::findNamed(*shown, sealing_progress_names::kRow);
    auto* text = dynamic_cast<Gtk::Label*>(testing::findNamed(*shown, sealing_progress_names::kText));
    if (!row || !row->get_visible() || !text) return;
    lastLine = text->get_text();
    shownLines.insert(lastLine);
  });
  const auto sealStart = Clock::now();
  model.confirmRecoveryCodeSaved();
  const double confirmReturned = wren::bench::millisSince(sealStart);
  if (!testing::spinUntil([&] { return !model.sealing(); }, 300s)) return 1;
  const double sealed = wren::bench::millisSince(sealStart);
  // The run's end (the sheet closing, the state read again) is the main loop's: still timed.
  testing::spinFor(1s);
  if (!model.status().encrypted) return 1;

  std::printf("confirm returned to the main loop after %.1f ms\n", confirmReturned);
  std::printf("sealed %d versions in %.1f s\n", kVersions, sealed / 1000);
  std::printf("main-loop heartbeat: %d beats, longest gap %.1f ms, ended %.0f ms after confirming (goal: at most 100 ms)\n",
              heartbeat.beats, heartbeat.longestGap, heartbeat.longestGapEndedAt);
  std::printf("the window before confirming, alone for 1 s: longest gap %.1f ms\n", idleGap);
  std::printf("progress: %zu distinct lines shown, the last \"%s\"\n", shownLines.size(), lastLine.c_str());
  std::printf("load average: %s\n", loadAverage().c_str());
  return 0;
}

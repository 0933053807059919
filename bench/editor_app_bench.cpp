// The editor as a user meets it: the real "wrenfold" binary with its real WebKit pages, under a
// private X server, driven by real X key events through the XTest extension (xdotool, as the GUI
// tests send them, to focus the window and for shortcuts; typed keys straight from here).
//   start-up   process start to the first key the editor page takes            (goal < 1 s)
//   keystroke  one key to the preview's RENDER_COMPLETE, 200 ms debounce included (goal < 250 ms)
//   memory     PSS of the app and every process it started: one window; three windows (goal < 300 MB);
//              three windows with one preview shown
// Beside start-up and memory, WebKitGTK's own floor (bare_web_pages): a page view as the app makes
// it, on a page that only runs one script, from process start; and six of them in three windows.
// The app's debug log (G_MESSAGES_DEBUG) tells the moments: "Editor page ready" when the editor
// page has started, "Editor change" when it hands over a changed text, "Preview JS:
// RENDER_COMPLETE" when the preview has shown a new body.
//
// CI does not run it. From the repository root:
//   cmake --preset release && cmake --build --preset release -j4 --target wrenfold editor_app_bench
//   scripts/gui-test build/release/bench/editor_app_bench [runs, default 5]
#include <gio/gio.h>
// Before x_input.hpp: glibmm must come ahead of the X headers it pulls in.
#include <gtkmm/window.h>
#include <signal.h>
#include <unistd.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gtk_support.hpp"
#include "process_tree.hpp"
#include "sample_note.hpp"
#include "scratch_home.hpp"
#include "x_input.hpp"
// After the GTK headers, as glibmm requires.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using wren::app::testing::commandName;
using wren::app::testing::processTree;
using wren::app::testing::spinFor;
using wren::app::testing::spinUntil;
using wren::app::testing::xdotool;

constexpr const char* kEditorChange = "Editor change:";
constexpr const char* kEditorReady = "Editor page ready";
constexpr const char* kRenderComplete = "Preview JS: RENDER_COMPLETE";
constexpr const char* kBarePageReady = "Bare page ready";

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct LogLine {
  Clock::time_point at;
  std::string text;
};

// A scratch folder with its own XDG homes, so every run starts as a new user would.
class Scratch {
  wren::bench::ScratchHome home_;

 public:
  Scratch() {
    for (const char* dir : {"data", "config", "cache", "notes"}) fs::create_directories(root / dir);
  }

  std::string writeNote(const std::string& name, const std::string& text) const {
    const fs::path path = root / "notes" / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  const fs::path& root = home_.root;
};

// Proportional set size in kB, from smaps_rollup; nothing when the process is gone.
std::optional<long> pssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  // After the line naming the address range: "Pss:   1234 kB".
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Pss:")) return std::strtol(line.c_str() + 4, nullptr, 10);
  }
  return std::nullopt;
}

bool alive(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

// One run of the app (or of the bare pages), with every line it logs and the moment it arrived.
class RunningApp {
 public:
  RunningApp(const Scratch& scratch, const std::vector<std::string>& args, const char* binary = WREN_APP_BINARY) {
    GSubprocessLauncher* launcher =
        g_subprocess_launcher_new(GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE));
    g_subprocess_launcher_setenv(launcher, "G_MESSAGES_DEBUG", "com.wrenfold.app", TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_DATA_HOME", (scratch.root / "data").c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_CONFIG_HOME", (scratch.root / "config").c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_CACHE_HOME", (scratch.root / "cache").c_str(), TRUE);
    std::vector<const char*> argv{binary};
    for (const auto& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    started_ = Clock::now();
    process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process_) {
      std::fprintf(stderr, "cannot start %s: %s\n", binary, error->message);
      std::exit(2);
    }
    pid_ = static_cast<pid_t>(std::stol(g_subprocess_get_identifier(process_)));
    out_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    readNextLine();
  }

  ~RunningApp() {
    const std::vector<pid_t> tree = processTree(pid_);
    g_subprocess_send_signal(process_, SIGTERM);
    spinUntil([&] { return finished_; }, std::chrono::seconds(10));
    // WebKit's processes follow their parent out shortly; the next run must not share the machine.
    const auto gone = [&] { return std::none_of(tree.begin(), tree.end(), alive); };
    if (!spinUntil(gone, std::chrono::seconds(5))) {
      for (pid_t pid : tree) ::kill(pid, SIGKILL);
      spinUntil(gone, std::chrono::seconds(5));
    }
    g_cancellable_cancel(cancel_);
    spinUntil([&] { return !reading_; }, std::chrono::seconds(5));
    g_object_unref(out_);
    g_object_unref(cancel_);
    g_object_unref(process_);
  }
  RunningApp(const RunningApp&) = delete;
  RunningApp& operator=(const RunningApp&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }
  size_t lineCount() const { return lines_.size(); }

  // When the first line from index `from` on that contains `needle` arrived, waiting up to `limit`.
  std::optional<Clock::time_point> waitForLine(const char* needle, size_t from, milliseconds limit) {
    return waitForLine([&](const std::string& line) { return line.find(needle) != std::string::npos; }, from, limit);
  }

  std::optional<Clock::time_point> waitForLine(const std::function<bool(const std::string&)>& wanted, size_t from,
                                               milliseconds limit) {
    std::optional<Clock::time_point> seen;
    spinUntil(
        [&] {
          for (; from < lines_.size(); ++from) {
            if (wanted(lines_[from].text)) {
              seen = lines_[from].at;
              return true;
            }
          }
          return finished_;
        },
        limit);
    return seen;
  }

  size_t countLines(const char* needle) const {
    return std::count_if(lines_.begin(), lines_.end(),
                         [&](const LogLine& line) { return line.text.find(needle) != std::string::npos; });
  }

  // Waits until the app has logged nothing for `span` (at most 20 s).
  void waitForQuiet(milliseconds span) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline && !finished_) {
      const size_t before = lines_.size();
      spinFor(span);
      if (lines_.size() == before) return;
    }
  }

  bool finished() const { return finished_; }

  // The app's last lines, for a run that went wrong.
  void printTail(size_t count) const {
    for (size_t i = lines_.size() > count ? lines_.size() - count : 0; i < lines_.size(); ++i) {
      std::fprintf(stderr, "  app: %s\n", lines_[i].text.c_str());
    }
  }

 private:
  void readNextLine() {
    reading_ = true;
    g_data_input_stream_read_line_async(
        out_, G_PRIORITY_DEFAULT, cancel_,
        [](GObject* source, GAsyncResult* result, gpointer self) {
          auto* app = static_cast<RunningApp*>(self);
          char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, nullptr, nullptr);
          if (!line) {
            app->reading_ = false;
            app->finished_ = true;
            return;
          }
          app->lines_.push_back({Clock::now(), line});
          g_free(line);
          app->readNextLine();
        },
        this);
  }

  GSubprocess* process_ = nullptr;
  GDataInputStream* out_ = nullptr;
  GCancellable* cancel_ = g_cancellable_new();
  pid_t pid_ = 0;
  Clock::time_point started_;
  std::vector<LogLine> lines_;
  bool reading_ = false;
  bool finished_ = false;
};

// PSS of the process and everything it started, in MB; each process listed when asked.
double treePssMb(const RunningApp& app, bool showProcesses) {
  long totalKb = 0;
  for (pid_t pid : processTree(app.pid())) {
    const auto kb = pssKb(pid);
    if (!kb) continue;
    totalKb += *kb;
    if (showProcesses) {
      std::printf("    %7.1f MB  %s\n", *kb / 1024.0, commandName(pid).c_str());
    }
  }
  return totalKb / 1024.0;
}

// Types one key into the focused window through the X server's XTest extension, as xdotool does
// but with no process started in front of it, so the moment taken is the key's own.
class KeyTyper {
 public:
  explicit KeyTyper(const char* keysym) : display_(XOpenDisplay(nullptr)) {
    if (display_) code_ = XKeysymToKeycode(display_, XStringToKeysym(keysym));
  }
  ~KeyTyper() {
    if (display_) XCloseDisplay(display_);
  }
  KeyTyper(const KeyTyper&) = delete;
  KeyTyper& operator=(const KeyTyper&) = delete;

  bool type() {
    if (!display_ || code_ == 0) return false;
    XTestFakeKeyEvent(display_, code_, True, CurrentTime);
    XTestFakeKeyEvent(display_, code_, False, CurrentTime);
    XFlush(display_);
    return true;
  }

 private:
  Display* display_;
  KeyCode code_ = 0;
};

struct Figures {
  std::vector<double> windowShownMs, editorReadyMs, startupMs, keyAcceptedMs, keyToRenderMs;
  std::vector<double> oneWindowMb, threeWindowsMb, threeWindowsOnePreviewMb;
  std::vector<double> barePageMs, sixBarePagesMb;
};

// Gives the app's window the keyboard focus, as a window manager does for a new window (the
// private X server runs none); fails until the window is on screen.
bool focusWindow(pid_t pid) {
  // The empty name lets more commands follow the search (a bare --pid would take the next word).
  return xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "", "windowfocus",
                  "--sync", "%1"});
}

std::string typingNote() { return wren::bench::sample_note(8 * 1024); }

// Whether `line` reports an editor text longer than `bytes`: a key typed into the note itself.
bool changeBeyond(const std::string& line, size_t bytes) {
  const size_t at = line.find(kEditorChange);
  if (at == std::string::npos) return false;
  return std::strtoull(line.c_str() + at + std::strlen(kEditorChange), nullptr, 10) > bytes;
}

// Process start to the first change the editor page reports, then keys typed at the note's end.
bool measureTyping(Figures& figures, int keystrokes, bool showProcesses) {
  Scratch scratch;
  const std::string note = typingNote();
  RunningApp app(scratch, {scratch.writeNote("Field notes.md", note)});

  // As a user would: the window appears, and keys are typed at once, with no click into the
  // editor. Keys sent before the editor page can take them are lost; typing goes on until one
  // lands in the note.
  const auto deadline = app.started() + std::chrono::seconds(30);
  const size_t from = app.lineCount();
  std::optional<Clock::time_point> shown;
  while (!shown && Clock::now() < deadline && !app.finished()) {
    if (focusWindow(app.pid())) shown = Clock::now();
  }
  KeyTyper firstKeys("x");
  std::optional<Clock::time_point> accepted;
  while (shown && !accepted && Clock::now() < deadline && !app.finished()) {
    firstKeys.type();
    accepted = app.waitForLine([&](const std::string& line) { return changeBeyond(line, note.size()); }, from,
                               milliseconds(10));
  }
  if (!accepted) {
    std::fprintf(stderr, "the editor took no key within 30 s\n");
    app.printTail(20);
    return false;
  }
  figures.windowShownMs.push_back(millisecondsBetween(app.started(), *shown));
  figures.startupMs.push_back(millisecondsBetween(app.started(), *accepted));
  if (const auto ready = app.waitForLine(kEditorReady, from, milliseconds(0))) {
    figures.editorReadyMs.push_back(millisecondsBetween(app.started(), *ready));
  }

  // A window opens with the editor alone; the preview is measured where the user sees it.
  // Keys typed while the page loaded may still be on their way.
  app.waitForQuiet(milliseconds(1500));
  figures.oneWindowMb.push_back(treePssMb(app, showProcesses));
  if (!xdotool({"key", "ctrl+3"})) return false;
  app.waitForQuiet(milliseconds(800));
  if (!xdotool({"key", "ctrl+End", "Return", "Return"})) return false;
  app.waitForQuiet(milliseconds(800));
  KeyTyper typer("a");
  for (int i = 0; i < keystrokes; ++i) {
    const size_t from = app.lineCount();
    const auto sent = Clock::now();
    if (!typer.type()) return false;
    const auto change = app.waitForLine(kEditorChange, from, milliseconds(5000));
    const auto render = app.waitForLine(kRenderComplete, from, milliseconds(5000));
    if (!change || !render) {
      std::fprintf(stderr, "keystroke %d: no %s\n", i, change ? "render" : "change");
      app.printTail(20);
      return false;
    }
    figures.keyAcceptedMs.push_back(millisecondsBetween(sent, *change));
    figures.keyToRenderMs.push_back(millisecondsBetween(sent, *render));
    // More than the debounce, so that every key has a render of its own.
    app.waitForQuiet(milliseconds(400));
  }
  return true;
}

// Three windows, one note each, settled once their editors have started; then with the preview
// of one of them shown and rendered.
bool measureThreeWindows(Figures& figures, bool showProcesses) {
  Scratch scratch;
  std::vector<std::string> notes;
  for (const char* name : {"One.md", "Two.md", "Three.md"}) notes.push_back(scratch.writeNote(name, typingNote()));
  RunningApp app(scratch, notes);
  if (!spinUntil([&] { return app.countLines(kEditorReady) >= 3 || app.finished(); }, std::chrono::seconds(60)) ||
      app.finished()) {
    std::fprintf(stderr, "three editors did not all start within 60 s\n");
    app.printTail(20);
    return false;
  }
  app.waitForQuiet(milliseconds(2000));
  figures.threeWindowsMb.push_back(treePssMb(app, showProcesses));

  const size_t from = app.lineCount();
  if (!spinUntil([&] { return focusWindow(app.pid()); }, std::chrono::seconds(10)) || !xdotool({"key", "ctrl+3"}) ||
      !app.waitForLine(kRenderComplete, from, milliseconds(30000))) {
    std::fprintf(stderr, "a preview shown in one of three windows did not render within 30 s\n");
    app.printTail(20);
    return false;
  }
  app.waitForQuiet(milliseconds(2000));
  figures.threeWindowsOnePreviewMb.push_back(treePssMb(app, showProcesses));
  return true;
}

// WebKitGTK's floor: one bare page from process start to its script, and six in three windows.
bool measureBarePages(Figures& figures, bool showProcesses) {
  Scratch scratch;
  {
    RunningApp one(scratch, {}, BARE_WEB_PAGES_BINARY);
    const auto ready = one.waitForLine(kBarePageReady, 0, milliseconds(30000));
    if (!ready) {
      std::fprintf(stderr, "a bare page did not run its script within 30 s\n");
      one.printTail(20);
      return false;
    }
    figures.barePageMs.push_back(millisecondsBetween(one.started(), *ready));
  }
  RunningApp six(scratch, {"3", "2"}, BARE_WEB_PAGES_BINARY);
  if (!spinUntil([&] { return six.countLines(kBarePageReady) >= 6 || six.finished(); }, std::chrono::seconds(60)) ||
      six.finished()) {
    std::fprintf(stderr, "six bare pages did not all run within 60 s\n");
    six.printTail(20);
    return false;
  }
  spinFor(milliseconds(2000));
  figures.sixBarePagesMb.push_back(treePssMb(six, showProcesses));
  return true;
}

// `goal` 0 means the figure has none.
void report(const char* name, std::vector<double> samples, const char* unit, double goal) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  std::printf("%-26s n=%-3zu min %8.1f  median %8.1f  max %8.1f %s", name, n, samples.front(), median, samples.back(),
              unit);
  if (goal > 0) {
    std::printf("   goal < %g: %s", goal, samples.back() < goal ? "met" : median < goal ? "median only" : "MISSED");
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Without a session bus the app's keyring is unreachable, and the alert it shows over the first
  // window would take the keys typed for the note: the bench brings a bus of its own.
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
    std::vector<char*> again{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
    again.insert(again.end(), argv, argv + argc);
    again.push_back(nullptr);
    execvp("dbus-run-session", again.data());
    std::fprintf(stderr, "cannot start dbus-run-session: %s\n", std::strerror(errno));
    return 2;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!g_getenv("DISPLAY")) {
    std::fprintf(stderr, "no DISPLAY: run it under scripts/gui-test\n");
    return 2;
  }
  // A key held past the repeat delay (xdotool descheduled between press and release on a busy
  // machine) would type twice; no real keyboard does that.
  if (Display* display = XOpenDisplay(nullptr)) {
    XAutoRepeatOff(display);
    XCloseDisplay(display);
  }
  Figures figures;
  for (int run = 0; run < runs; ++run) {
    std::printf("run %d of %d\n", run + 1, runs);
    if (!measureTyping(figures, 10, run == 0)) return 1;
    if (!measureThreeWindows(figures, run == 0)) return 1;
    if (!measureBarePages(figures, run == 0)) return 1;
  }
  report("start-up to window shown", figures.windowShownMs, "ms", 0);
  report("start-up to editor ready", figures.editorReadyMs, "ms", 0);
  report("start-up to key accepted", figures.startupMs, "ms", 1000);
  report("key to change message", figures.keyAcceptedMs, "ms", 0);
  report("key to RENDER_COMPLETE", figures.keyToRenderMs, "ms", 250);
  report("one window, PSS", figures.oneWindowMb, "MB", 0);
  report("three windows, PSS", figures.threeWindowsMb, "MB", 300);
  report("three windows, 1 preview", figures.threeWindowsOnePreviewMb, "MB", 0);
  report("bare page: start to script", figures.barePageMs, "ms", 0);
  report("six bare pages, PSS", figures.sixBarePagesMb, "MB", 0);
  return 0;
}

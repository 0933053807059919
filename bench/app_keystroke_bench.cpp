// The window's main-thread share of a keystroke and of opening and saving, headless on the real
// core: a key's text through the editor binding and the view model to the core's setContent
// (10 KB to 10 MB notes), and the longest single main-thread step while a 1 MB note is opened
// and saved (each step is what one turn of the main loop would run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "document/editor_text_binding.hpp"
#include "document/editor_view_model.hpp"
#include "shell/app_model.hpp"
#include "support/manual_scheduler.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using wren::app::EditorServices;
using wren::app::EditorViewModel;

struct Scratch {
  Scratch() : root(fs::temp_directory_path() / ("wren-app-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(root / "data");
    fs::create_directories(root / "notes");
  }
  ~Scratch() { fs::remove_all(root); }
  fs::path root;
};

std::string noteOf(size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "A line of a long note, with *some* emphasis and a [[link]].\n";
  text.resize(bytes);
  return text;
}

struct Window {
  Scratch scratch;
  std::shared_ptr<wren::app::AppModel> app = std::make_shared<wren::app::AppModel>((scratch.root / "data").string());
  wren::app::ManualScheduler clock;
  wren::app::ManualMainQueue main;
  wren::app::WorkerQueue workers{1};
  std::shared_ptr<EditorViewModel> model = EditorViewModel::create(
      EditorServices{app->core(), clock, main, workers, wren::app::coreRenderer(app->core()), *app});
  wren::app::EditorTextBinding binding;
};

// One key: the editor's new text through the binding and the model, then the core's setContent
// when the 150 ms of quiet have passed. The preview render is left to its worker.
void BM_KeystrokeToSetContent(benchmark::State& state) {
  Window window;
  std::string text = noteOf(static_cast<size_t>(state.range(0)));
  window.model->editorTextDidChange(text);
  window.clock.advance(150ms);
  for (auto _ : state) {
    text.push_back('x');
    window.binding.editorWrote(text, [&](const std::string& t) { window.model->editorTextDidChange(t); });
    window.binding.textUpdate(text);  // the model's echo, as the window hears it
    window.clock.advance(150ms);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_KeystrokeToSetContent)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The longest main-thread step of opening a 1 MB note, editing it and saving it: the open, the
// save, and each task the workers hand back (the renders' results).
void BM_LongestStallOpeningAndSaving1MB(benchmark::State& state) {
  Window window;
  const fs::path note = window.scratch.root / "notes" / "long.md";
  std::ofstream(note) << noteOf(1 << 20);
  double longest = 0, open = 0, save = 0;
  int round = 0;
  for (auto _ : state) {
    const auto timed = [&](auto&& step) {
      const auto start = std::chrono::steady_clock::now();
      step();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      longest = std::max(longest, ms);
      return ms;
    };
    window.model->newDocument();
    open = std::max(open, timed([&] { window.model->openPath(note.string()); }));
    window.model->editorTextDidChange(window.model->markdownText() + "edit " + std::to_string(round++) + "\n");
    save = std::max(save, timed([&] { window.model->save(); }));
    // The renders' results arrive as main-queue tasks; each is one step.
    for (int i = 0; i < 400; ++i) {
      std::this_thread::sleep_for(5ms);
      if (window.main.size() == 0) continue;
      timed([&] { window.main.drain(); });
      break;
    }
  }
  state.counters["longest_ms"] = longest;
  state.counters["open_ms"] = open;
  state.counters["save_ms"] = save;
}
BENCHMARK(BM_LongestStallOpeningAndSaving1MB)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

// The window's main-thread share of a keystroke and of opening and saving, headless on the real
// core: a key's text through the editor binding and the view model until the core's setContent
// is handed off the main thread (10 KB to 10 MB notes), and the longest single main-thread step
// while a 1 MB note is opened and saved: each request, and each task the workers hand back to
// the main queue (each step is what one turn of the main loop would run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "document/editor_text_binding.hpp"
#include "document/editor_view_model.hpp"
#include "shell/app_model.hpp"
#include "support/main_queue.hpp"
#include "support/manual_scheduler.hpp"
#include "timed_main_queue.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using wren::app::EditorServices;
using wren::app::EditorViewModel;
using wren::bench::millisecondsOf;
using wren::bench::TimedMainQueue;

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
  TimedMainQueue main;
  wren::app::WorkerQueue workers{2};
  std::shared_ptr<EditorViewModel> model = EditorViewModel::create(
      EditorServices{app->core(), clock, main, workers, wren::app::coreRenderer(app->core()), *app});
  wren::app::EditorTextBinding binding;

  // Runs the main-queue tasks the document work hands back until none is in flight, then waits
  // for one more task when `awaitRender` (the preview's render, which follows a load or save).
  void settle(bool awaitRender = false) {
    while (model->documentWorkPending()) {
      std::this_thread::sleep_for(1ms);
      main.drain();
    }
    for (int i = 0; awaitRender && i < 2000 && main.size() == 0; ++i) std::this_thread::sleep_for(1ms);
    main.drain();
  }
};

// One key: the editor's new text through the binding and the model, then the core's setContent
// handed to the document's worker when the 150 ms of quiet have passed. The preview render and
// the setContent itself are left to the workers; their results are taken outside the timing.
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
    state.PauseTiming();
    window.settle();
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_KeystrokeToSetContent)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The longest main-thread step of opening a 1 MB note, editing it and saving it: the open and
// save requests, and each task the workers hand back (the document's results, the renders').
void BM_LongestStallOpeningAndSaving1MB(benchmark::State& state) {
  Window window;
  const fs::path note = window.scratch.root / "notes" / "long.md";
  std::ofstream(note) << noteOf(1 << 20);
  double open = 0, save = 0;
  int round = 0;
  // The longest step of `request` and of every main-queue task until its work has settled.
  const auto longestStep = [&](const std::function<void()>& request) {
    window.main.longestTask = 0;
    const double requested = millisecondsOf(request);
    window.settle(true);
    return std::max(requested, window.main.longestTask);
  };
  for (auto _ : state) {
    window.model->newDocument();
    window.settle(true);
    open = std::max(open, longestStep([&] { window.model->openPath(note.string()); }));
    window.model->editorTextDidChange(window.model->markdownText() + "edit " + std::to_string(round++) + "\n");
    save = std::max(save, longestStep([&] { window.model->save(); }));
  }
  state.counters["longest_ms"] = std::max(open, save);
  state.counters["open_ms"] = open;
  state.counters["save_ms"] = save;
}
BENCHMARK(BM_LongestStallOpeningAndSaving1MB)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

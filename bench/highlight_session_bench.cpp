// The core's highlight session on a 2,000-line note: one keystroke (an insert and its undo) on a
// converged session, and a save plus load of the note's highlight cache.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "highlight/highlight_session.hpp"
#include "highlight_cache.hpp"
#include "theme_engine.hpp"

namespace {

using wren::highlight::HighlightSession;

std::string long_note() {
  std::string text;
  for (int i = 0; i < 100; ++i) {
    text += "## Section " + std::to_string(i) + "\n\nSome *emphasis*, `code` and a [link](x.md).\n\n";
    text += "```python\ndef f(x):\n    return x * 2  # twice\n```\n\n";
    text += "- item one\n- item **two**\n\n> quoted text\n\n";
    for (int j = 0; j < 3; ++j) text += "Plain paragraph line with several words in it.\n";
  }
  return text;
}

// Runs the highlighting until no line is pending, so the timed loops don't pay for work left over
// from loading the text.
std::shared_ptr<HighlightSession> converged(const std::string& text) {
  auto session = HighlightSession::new_(*wren::theme::builtin_theme("Light"));
  auto update = session->set_text(text);
  while (update.pending_from_line) update = session->continue_highlight(1000);
  return session;
}

void BM_Keystroke(benchmark::State& state) {
  const std::string text = long_note();
  auto session = converged(text);
  // The offset counts UTF-16 units from the start of the text: the line's own start plus three.
  // at(0) throws if the session returns nothing for that line.
  const uint64_t middle = session->spans_for_lines(1000, 1).at(0).line_start_utf16 + 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(session->apply_edit(middle, 0, "x"));
    // Deleting the inserted character restores the text, so the offset stays valid for the next
    // iteration. One iteration therefore times two edits.
    benchmark::DoNotOptimize(session->apply_edit(middle, 1, ""));
  }
}
BENCHMARK(BM_Keystroke)->MeasureProcessCPUTime()->UseRealTime();

void BM_CacheSaveAndLoad(benchmark::State& state) {
  const std::string text = long_note();
  auto session = converged(text);
  const auto theme = *wren::theme::builtin_theme("Light");
  const auto folder = (std::filesystem::temp_directory_path() / "wren_highlight_bench").string();
  for (auto _ : state) {
    session->save_highlight_cache(folder);
    benchmark::DoNotOptimize(wren::highlight_cache::load_highlight_cache(folder, text, theme));
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CacheSaveAndLoad)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

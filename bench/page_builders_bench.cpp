// The editor page of a 1 MB note against writing that note as one JSON string: the page costs
// its substitutions and the script-safety step on top of the one JSON write. Both make several
// megabyte-sized buffers per call; run with GLIBC_TUNABLES=glibc.malloc.mmap_threshold=268435456
// to measure the work rather than the page faults of fresh mappings.
#include <benchmark/benchmark.h>

#include <string>

#include "json/value.hpp"
#include "pages/editor_shell.hpp"

namespace {

std::string megabyte_note() {
  std::string text;
  for (int i = 0; text.size() < (1 << 20); ++i) {
    text += "## Section " + std::to_string(i) + "\n\nSome prose with \"quotes\", a </b> tag, \\ and tabs\t.\n";
  }
  return text;
}

void BM_EditorPage1MB(benchmark::State& state) {
  wren::editor_shell::EditorOptions options;
  options.initial_text = megabyte_note();
  options.asset_base_url = "file:///usr/share/wrenfold/web/";
  options.bridge_script = "window.WRENEditorBridge = { post: function () {} };";
  for (auto _ : state) benchmark::DoNotOptimize(wren::editor_shell::build_editor_html(options));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(options.initial_text.size()));
}
BENCHMARK(BM_EditorPage1MB)->Unit(benchmark::kMillisecond);

void BM_JsonString1MB(benchmark::State& state) {
  const std::string text = megabyte_note();
  for (auto _ : state) benchmark::DoNotOptimize(wren::json::Value(text).dump());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonString1MB)->Unit(benchmark::kMillisecond);

}  // namespace

// The facade's rendering against the pipeline alone: an HTML export of a 1 MB note (render,
// page and atomic write; goal within 1.2x of the export-mode render alone, one run each), and
// convert_and_sanitize on a 20 KB note (preference read, bibliography lock; goal within 0.5 ms
// of the pipeline alone).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "lib.hpp"
#include "markdown_pipeline.hpp"
#include "sample_note.hpp"

namespace {

using wren::markdown_pipeline::RenderTarget;

const std::string& large_note() {
  static const std::string text = wren::bench::sample_note(1u << 20);
  return text;
}
const std::string& small_note() {
  static const std::string text = wren::bench::sample_note(20u << 10);
  return text;
}

struct BenchCore {
  BenchCore() {
    dir = std::filesystem::temp_directory_path() / ("wren-facade-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    core.emplace(wren::WrenCore::new_(dir.string()));
    // With a bibliography loaded, each rendering also reads the citation style preference.
    const auto bib = dir / "refs.bib";
    std::ofstream(bib) << "@book{ames, author = {Ames, Al}, title = {A}, year = {2001}}\n";
    core->set_bibliography(bib.string());
  }
  ~BenchCore() { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::optional<wren::WrenCore> core;
};

BenchCore& bench_core() {
  static BenchCore c;
  return c;
}

// The first render of a process pays for the libraries' start-up; neither timed run should.
void warm_up() {
  static const bool warmed = [] {
    benchmark::DoNotOptimize(wren::markdown_pipeline::markdown_to_html(large_note(), RenderTarget::Export));
    return true;
  }();
  (void)warmed;
}

void BM_MarkdownToHtmlExport1MB(benchmark::State& state) {
  warm_up();
  for (auto _ : state) benchmark::DoNotOptimize(wren::markdown_pipeline::markdown_to_html(large_note(), RenderTarget::Export));
}
BENCHMARK(BM_MarkdownToHtmlExport1MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportHtml1MB(benchmark::State& state) {
  warm_up();
  auto& c = bench_core();
  c.core->set_content(large_note());
  const std::string out = (c.dir / "export.html").string();
  for (auto _ : state) c.core->export_html(out);
}
BENCHMARK(BM_ExportHtml1MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PipelinePreview20KB(benchmark::State& state) {
  auto& c = bench_core();
  const auto bibliography = *c.core->app().bibliography.lock();
  for (auto _ : state) {
    benchmark::DoNotOptimize(wren::markdown_pipeline::markdown_to_html(small_note(), RenderTarget::Preview,
                                                                       &*bibliography, wren::citations::CslStyle::Apa));
  }
}
BENCHMARK(BM_PipelinePreview20KB)->Unit(benchmark::kMicrosecond);

void BM_ConvertAndSanitize20KB(benchmark::State& state) {
  auto& c = bench_core();
  for (auto _ : state) benchmark::DoNotOptimize(c.core->convert_and_sanitize(small_note()));
}
BENCHMARK(BM_ConvertAndSanitize20KB)->Unit(benchmark::kMicrosecond);

}  // namespace

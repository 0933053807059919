// Rendering a large note: the full pipeline (front matter, wiki links, math, SVG interception,
// sanitising) against cmark-gfm alone on the same text. Goal: within 1.5x of cmark-gfm. The
// pipeline writes the note from cmark's tree; the FullParse rows force cmark's HTML through
// the HTML5 sanitiser instead, as notes with unusual raw HTML still go.
// Peak RSS is reported after each benchmark; cmark-gfm runs first, so each figure is that
// benchmark's own peak.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>

#include <string>

#include "cmark_gfm_alone.hpp"
#include "graph.hpp"
#include "html_sanitize.hpp"
#include "markdown_pipeline.hpp"
#include "markdown_pipeline_paths.hpp"
#include "math_preprocess.hpp"
#include "sample_note.hpp"

namespace {

const std::string& note() {
  static const std::string text = wren::bench::sample_note(1u << 20);
  return text;
}

void report(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["note_MiB"] = static_cast<double>(note().size()) / (1 << 20);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(note().size()));
}

using wren::bench::cmark_gfm_alone;

void BM_CmarkGfmAlone(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(cmark_gfm_alone(note()));
  report(state);
}
BENCHMARK(BM_CmarkGfmAlone)->Unit(benchmark::kMillisecond);

void BM_FullPipelinePreview(benchmark::State& state) {
  using wren::markdown_pipeline::RenderTarget;
  for (auto _ : state) benchmark::DoNotOptimize(wren::markdown_pipeline::markdown_to_html(note(), RenderTarget::Preview));
  report(state);
}
BENCHMARK(BM_FullPipelinePreview)->Unit(benchmark::kMillisecond);

void BM_FullPipelineExport(benchmark::State& state) {
  using wren::markdown_pipeline::RenderTarget;
  for (auto _ : state) benchmark::DoNotOptimize(wren::markdown_pipeline::markdown_to_html(note(), RenderTarget::Export));
  report(state);
}
BENCHMARK(BM_FullPipelineExport)->Unit(benchmark::kMillisecond);

void BM_FullPipelinePreviewFullParse(benchmark::State& state) {
  using namespace wren::markdown_pipeline;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        render_markdown_by(SanitisePath::FullParse, note(), RenderTarget::Preview, nullptr, std::nullopt, false));
  }
  report(state);
}
BENCHMARK(BM_FullPipelinePreviewFullParse)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The sanitiser's share: its parse and serialisation of the HTML the pipeline hands it.
void BM_SanitiserAlone(benchmark::State& state) {
  const std::string html =
      cmark_gfm_alone(wren::math_preprocess::preprocess_math(wren::graph::rewrite_wiki_links(note())));
  for (auto _ : state) {
    benchmark::DoNotOptimize(wren::html_sanitize::sanitize(html, wren::html_sanitize::Strictness::Preview));
  }
  report(state);
  state.counters["html_MiB"] = static_cast<double>(html.size()) / (1 << 20);
}
BENCHMARK(BM_SanitiserAlone)->Unit(benchmark::kMillisecond);

}  // namespace

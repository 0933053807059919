// Notes built to make the editor stall: each one, at two sizes, must render and highlight in
// time proportional to its size and within a fixed memory ceiling. The bounds only catch a note
// that runs away (time growing with the square of its size or worse); the exact figures live in
// the benchmarks.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cctype>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "citations/render.hpp"
#include "highlight/highlight_session.hpp"
#include "markdown_pipeline.hpp"
#include "theme_engine.hpp"

namespace wren {
namespace {

using markdown_pipeline::markdown_to_html;
using markdown_pipeline::RenderTarget;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_asan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool under_asan = true;
#else
constexpr bool under_asan = false;
#endif
#else
constexpr bool under_asan = false;
#endif

// 300 ms per 100 KB, times a slack of ten times the worst seen on two busy cores (about 5x the
// base figure, when several test processes share a core's caches). Unoptimised sanitizer builds
// are timed for the record only; there the run checks memory safety.
constexpr double ms_per_kb = 3.0;
constexpr double slack = 50.0;
constexpr bool timed = !under_asan;
constexpr double floor_ms = 50.0;
constexpr long peak_rss_limit_kb = 200 * 1024;

// CPU time of the whole process, the threads that parse Rust blocks included: the machine is
// shared, so wall-clock figures would mostly measure the other work on it.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The cases run one after another in one process, whose lifetime peak (getrusage's) would carry
// the largest earlier case into every later one: each case hands the memory earlier cases freed
// back to the system, as a fresh process would start without it, then resets the kernel's
// high-water mark and reads its own.
bool reset_peak_rss() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return !clear.fail();
}

long peak_rss_kb() {
  std::ifstream status("/proc/self/status");
  std::string field;
  while (status >> field) {
    long kb = 0;
    if (field == "VmHWM:" && status >> kb) return kb;
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return -1;
}

std::string repeat(std::string_view part, size_t times) {
  std::string out;
  out.reserve(part.size() * times);
  for (size_t i = 0; i < times; ++i) out += part;
  return out;
}

const citations::Bibliography& bibliography() {
  static const auto b = citations::Bibliography::from_biblatex(
      "@book{doe2019, author = {Doe, Jane}, title = {The Long Book}, publisher = {Wren Press}, year = {2019}}\n");
  return b;
}

enum class Work { Render, Highlight, Keystrokes };

struct Hostile {
  const char* name;
  Work work;
  std::function<std::string(size_t)> note;  // the note at a scale
  std::vector<size_t> scales;
};

// A minified script: one long line of statements, strings, regular expressions and brackets.
std::string minified_js(size_t kb) {
  std::string line;
  for (size_t i = 0; line.size() < kb * 1024; ++i) {
    line += "var a" + std::to_string(i) + "=function(b,c){return b&&c?\"s" + std::to_string(i) +
            "\"+b.replace(/[a-z]+/g,'x'):[c,{k:" + std::to_string(i) + "}]};";
  }
  return "```js\n" + line + "\n```\n";
}

std::string minified_css(size_t kb) {
  std::string line;
  for (size_t i = 0; line.size() < kb * 1024; ++i) {
    line += ".c" + std::to_string(i) + ">a:hover,#i" + std::to_string(i) +
            "{color:#a0b0c0;margin:0 1px 2em;background:url(\"x.png\") no-repeat}";
  }
  return "```css\n" + line + "\n```\n";
}

std::string rust_garbage(size_t kb) {
  std::string line;
  for (size_t i = 0; line.size() < kb * 1024; ++i) line += "{(<'a\"x#[!" + std::to_string(i % 97) + ";";
  return "# Notes\n\n```rust\nfn main() {}\n" + line + "\n```\n\nAfter.\n";
}

const std::vector<Hostile>& cases() {
  static const std::vector<Hostile> all{
      {"long minified JS line", Work::Highlight, minified_js, {14, 56}},
      {"long minified CSS line", Work::Highlight, minified_css, {30, 121}},
      {"deep JSON brackets", Work::Highlight,
       [](size_t n) { return "```json\n" + repeat("[", n) + "\n```\n"; }, {4000, 16000}},
      {"brackets between short lines", Work::Highlight,
       [](size_t n) { return "```json\n" + repeat(repeat("[", 40) + "\nab\n", n) + "```\n"; }, {250, 1000}},
      {"Rust garbage line, typed into", Work::Keystrokes, rust_garbage, {15, 58}},
      {"padded pipe table", Work::Render,
       [](size_t n) { return "|" + repeat("a|", n) + "\n|" + repeat("-|", n) + "\n" + repeat("|x\n", n); },
       {1200, 3500}},
      {"deep block quotes", Work::Render, [](size_t n) { return repeat(">", n) + " x\n"; }, {20000, 80000}},
      {"math openers with one closer", Work::Render,
       [](size_t n) { return repeat("\\(", n) + "\\)\n"; }, {10000, 40000}},
      {"SVG root with many attributes", Work::Render,
       [](size_t n) {
         std::string svg = "```svg\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
         for (size_t i = 0; i < n; ++i) svg += " a" + std::to_string(i) + "=\"1\"";
         return svg + "></svg>\n```\n";
       },
       {20000, 80000}},
      {"citation brackets", Work::Render, [](size_t n) { return repeat("[x ", n) + "[@doe2019]\n"; },
       {33000, 133000}},
      {"citation brackets with at-signs", Work::Render,
       [](size_t n) { return repeat("[@ ", n) + "[@doe2019]\n"; }, {33000, 133000}},
      {"raw HTML nested deep", Work::Render, [](size_t n) { return repeat("<div>", n) + "x\n"; }, {4000, 16000}},
  };
  return all;
}

void highlight_to_end(highlight::HighlightSession& session, const std::string& text) {
  auto update = session.set_text(text);
  while (update.pending_from_line) update = session.continue_highlight(48);
}

// Each keystroke is an edit followed by the runs that finish its highlighting; returns the
// slowest keystroke's time.
double type_into(highlight::HighlightSession& session, const std::string& text) {
  const uint64_t middle = text.size() / 2;  // ASCII: bytes are UTF-16 units
  double slowest = 0;
  for (int i = 0; i < 5; ++i) {
    const double t0 = cpu_ms();
    auto update = session.apply_edit(middle + uint64_t(i), 0, "x");
    while (update.pending_from_line) update = session.continue_highlight(48);
    slowest = std::max(slowest, cpu_ms() - t0);
  }
  return slowest;
}

struct Run {
  size_t hostile, scale;
};

void PrintTo(const Run& run, std::ostream* os) {
  *os << cases()[run.hostile].name << " at scale " << cases()[run.hostile].scales[run.scale];
}

class HostileNotes : public ::testing::TestWithParam<Run> {
 protected:
  static void SetUpTestSuite() {
    // One-time costs (compiling the grammars, starting the citation processor) are not the note's.
    highlight::warm_up_highlighting();
    markdown_to_html("[@doe2019]\n", RenderTarget::Preview, &bibliography(), citations::CslStyle::Apa);
  }
};

TEST_P(HostileNotes, RendersAndHighlightsInTimeProportionalToItsSize) {
  const Hostile& c = cases()[GetParam().hostile];
  const std::string note = c.note(c.scales[GetParam().scale]);
  const double kb = double(note.size()) / 1024.0;
  const double budget_ms = std::max(floor_ms, kb * ms_per_kb) * slack;
  if (timed) {
    ASSERT_TRUE(reset_peak_rss());
  }
  const double t0 = cpu_ms();
  switch (c.work) {
    case Work::Render: {
      const std::string html = markdown_to_html(note, RenderTarget::Preview, &bibliography(), citations::CslStyle::Apa);
      EXPECT_FALSE(html.empty());
      break;
    }
    case Work::Highlight: {
      auto session = highlight::HighlightSession::new_(*theme::builtin_theme("Light"));
      highlight_to_end(*session, note);
      break;
    }
    case Work::Keystrokes: {
      auto session = highlight::HighlightSession::new_(*theme::builtin_theme("Light"));
      highlight_to_end(*session, note);
      const double keystroke_ms = type_into(*session, note);
      if (timed) {
        EXPECT_LT(keystroke_ms, budget_ms) << c.name << " at " << kb << " KB, one keystroke";
      }
      std::printf("  %-32s %8.1f KB %9.1f ms a keystroke\n", c.name, kb, keystroke_ms);
      break;
    }
  }
  const double ms = cpu_ms() - t0;
  if (timed) {
    EXPECT_LT(ms, budget_ms * (c.work == Work::Keystrokes ? 6 : 1)) << c.name << " at " << kb << " KB";
  }
  std::printf("  %-32s %8.1f KB %9.1f ms\n", c.name, kb, ms);
  if (timed) {
    const long peak = peak_rss_kb();
    EXPECT_GT(peak, 0) << "no peak in /proc/self/status";
    EXPECT_LT(peak, peak_rss_limit_kb);
  }
}

std::vector<Run> all_runs() {
  std::vector<Run> out;
  for (size_t i = 0; i < cases().size(); ++i)
    for (size_t s = 0; s < cases()[i].scales.size(); ++s) out.push_back({i, s});
  return out;
}

std::string run_name(const ::testing::TestParamInfo<Run>& info) {
  std::string name;
  for (char ch : std::string(cases()[info.param.hostile].name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name + "_" + std::to_string(cases()[info.param.hostile].scales[info.param.scale]);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileNotes, ::testing::ValuesIn(all_runs()), run_name);

}  // namespace
}  // namespace wren

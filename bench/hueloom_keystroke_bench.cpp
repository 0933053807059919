// One keystroke in the middle of a 10,000-line note with ten Rust fences: the edit plus the runs
// that bring the highlighting back to convergence. Reports the median and 90th percentile per
// keystroke, in wall-clock and thread CPU time (the CPU figure is the steadier one on a shared
// machine).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "hueloom/session.hpp"
#include "hueloom/treesitter.hpp"

namespace {

// The note length and fence count set the spacing in build_note: 10,000 / 10 puts one fence in
// every 1,000 lines.
constexpr uint32_t total_lines = 10'000;
constexpr uint32_t fences = 10;

// The order matters: keystroke counts nine lines down from the opening fence to reach the `for`
// line, so a line added or removed above it moves the edit elsewhere.
const char* rust_block[] = {
    "```rust",
    "use std::collections::HashMap;",
    "",
    "/// Counts the words of a text.",
    "#[derive(Debug, Default)]",
    "pub struct Counter { words: HashMap<String, usize> }",
    "",
    "impl Counter {",
    "    pub fn add(&mut self, text: &str) -> usize {",
    "        for word in text.split_whitespace() {",
    "            *self.words.entry(word.to_lowercase()).or_insert(0) += 1;",
    "        }",
    "        println!(\"{} words\", self.words.len());",
    "        self.words.len()",
    "    }",
    "}",
    "```",
};

const char* prose[] = {
    "## Section heading",
    "",
    "Some *emphasis*, some **strong** text, `inline code` and a [link](https://example.org).",
    "- a list item with a [[wiki link]] and a #tag",
    "- another item, with ~~struck~~ words",
    "> a quoted line that goes on for a while to look like real prose",
    "",
    "Plain paragraph text that carries on across the line with nothing special in it at all.",
};

// Builds the note and appends the zero-based line of each opening fence to fence_lines, which must
// come in empty because its size also counts the fences placed so far.
std::string build_note(std::vector<uint32_t>& fence_lines) {
    std::vector<std::string> lines;
    const uint32_t stride = total_lines / fences;
    while (lines.size() < total_lines) {
        if (lines.size() % stride == stride / 2 && fence_lines.size() < fences) {
            fence_lines.push_back(uint32_t(lines.size()));
            for (const char* l : rust_block) lines.emplace_back(l);
            lines.emplace_back("");
        } else {
            // The prose is picked by line number, not by a counter of its own. After the fence at
            // 500 and its blank line the note is at 518, and 518 % 8 = 6 picks the second empty
            // entry.
            lines.emplace_back(prose[lines.size() % std::size(prose)]);
        }
    }
    // A fence is added whole and could run past the total, so the end is trimmed to the exact line
    // count.
    lines.resize(total_lines);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

hueloom::HighlightTheme bench_theme() {
    hueloom::HighlightTheme t;
    t.foreground = {20, 20, 20, 255};
    t.rules = {
        {"markup.heading", hueloom::Rgba{0, 90, 200, 255}, true, false},
        {"markup.bold", std::nullopt, true, false},
        {"markup.italic", std::nullopt, false, true},
        {"markup.raw", hueloom::Rgba{120, 60, 0, 255}, false, false},
        {"comment", hueloom::Rgba{120, 120, 120, 255}, false, true},
        {"string", hueloom::Rgba{0, 130, 0, 255}, false, false},
        {"keyword", hueloom::Rgba{160, 0, 160, 255}, false, false},
        {"entity.name.function", hueloom::Rgba{0, 60, 160, 255}, false, false},
        {"entity.name.type", hueloom::Rgba{0, 120, 120, 255}, false, false},
    };
    return t;
}

// Turns a zero-based line and a column in UTF-16 units into an offset from the start of the note.
// Nothing is added for line breaks, so the sum relies on utf16_len counting them.
uint64_t utf16_offset(const hueloom::Session& s, uint32_t line, uint32_t column) {
    uint64_t offset = column;
    for (uint32_t i = 0; i < line; ++i) offset += s.lines()[i].utf16_len;
    return offset;
}

// Counts the calling thread only; work done on another thread would show in the wall-clock figure
// but not here.
double thread_cpu_us() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Types a character at (line, column) and deletes it again, alternately, one keystroke per
// iteration.
void keystroke(benchmark::State& state, bool in_fence) {
    std::vector<uint32_t> fence_lines;
    const std::string note = build_note(fence_lines);
    hueloom::Session session(bench_theme());
    // Set before the text, so the first pass over the note already has it for the Rust fences.
    session.set_fence_highlighter(std::make_shared<hueloom::treesitter::TreeSitterFenceHighlighter>());
    auto u = session.set_text(note);
    while (u.pending_from_line) u = session.continue_highlight(UINT32_MAX);

    // The middle of the note: a prose line, or a line inside the fence nearest the middle.
    uint32_t line = total_lines / 2;
    uint32_t column = 10;
    if (in_fence) {
        line = fence_lines[fences / 2] + 9;  // the `for word in ...` line
        column = 14;                         // inside the identifier `word`
    } else {
        while (session.lines()[line].text.size() < 40) ++line;
    }
    const uint64_t at = utf16_offset(session, line, column);

    std::vector<double> wall, cpu;
    // Tells whether the extra character is in the note now. Insert and delete share one offset, so
    // the note never grows by more than one character.
    bool typed = false;
    for (auto _ : state) {
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = thread_cpu_us();
        auto update = typed ? session.apply_edit({at, 1, ""}) : session.apply_edit({at, 0, "x"});
        while (update.pending_from_line) update = session.continue_highlight(48);
        // The CPU clock is started last and read first, so the wall-clock span encloses the CPU
        // span.
        cpu.push_back(thread_cpu_us() - c0);
        wall.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - w0).count());
        benchmark::DoNotOptimize(update);
        typed = !typed;
    }
    // Inserts and deletes go into the same samples, so each figure describes both kinds of
    // keystroke together.
    state.counters["median_wall_us"] = percentile(wall, 0.5);
    state.counters["p90_wall_us"] = percentile(wall, 0.9);
    state.counters["median_cpu_us"] = percentile(cpu, 0.5);
    state.counters["p90_cpu_us"] = percentile(cpu, 0.9);
}

void BM_KeystrokeInProse(benchmark::State& state) { keystroke(state, false); }
void BM_KeystrokeInRustFence(benchmark::State& state) { keystroke(state, true); }

BENCHMARK(BM_KeystrokeInProse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeInRustFence)->Unit(benchmark::kMicrosecond);

}  // namespace

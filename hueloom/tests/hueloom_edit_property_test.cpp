// Random edit sequences over notes with fences that open, close and change language: once its
// runs finish, an edited session shows exactly what a fresh session on the same text shows,
// grammar spans and fence overlays alike, however its runs were cut by line and time budgets,
// inside long lines too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "hueloom/session.hpp"
#include "hueloom/treesitter.hpp"

namespace hueloom {
namespace {

HighlightTheme theme() {
    HighlightTheme t;
    t.foreground = {10, 20, 30, 255};
    t.rules = {
        {"meta.embedded.block.rust", Rgba{128, 0, 128, 255}, false, false},
        {"keyword", Rgba{200, 0, 0, 255}, false, false},
        {"string", Rgba{250, 150, 0, 255}, true, false},
        {"markup.heading", Rgba{0, 0, 200, 255}, true, false},
        {"comment", Rgba{120, 120, 120, 255}, false, true},
    };
    return t;
}

// Style ids depend on the order styles were first met, so lines are compared by style.
struct StyledSpan {
    uint32_t start, len;
    style::Style style;
    bool operator==(const StyledSpan&) const = default;
};

struct Line {
    std::vector<StyledSpan> spans;
    bool overlaid;
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& line, std::ostream* os) {
    *os << (line.overlaid ? "overlay" : "grammar");
    for (const auto& sp : line.spans)
        *os << " " << sp.start << "+" << sp.len << ":" << int(sp.style.fg[0]) << "," << int(sp.style.fg[1])
            << (sp.style.bold ? "b" : "") << (sp.style.italic ? "i" : "") << (sp.style.monospace ? "m" : "");
    *os << "\n";
}

std::vector<Line> shown(const Session& s) {
    const auto table = s.style_table();
    std::vector<Line> out;
    for (const auto& entry : s.cache()) {
        Line line{{}, entry.overlaid};
        for (const auto& sp : entry.spans) line.spans.push_back({sp.start_utf16, sp.len_utf16, table.at(sp.style_id)});
        out.push_back(std::move(line));
    }
    return out;
}

// The lines where two sessions differ, each from its first differing span on.
std::string differences(const std::vector<Line>& got, const std::vector<Line>& want) {
    std::string out;
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        if (i < got.size() && i < want.size() && got[i] == want[i]) continue;
        auto from_first_difference = [&](const std::vector<Line>& lines, const std::vector<Line>& other) {
            if (i >= lines.size()) return std::string("(no line)");
            Line tail{{}, lines[i].overlaid};
            size_t k = 0;
            while (i < other.size() && k < lines[i].spans.size() && k < other[i].spans.size() &&
                   lines[i].spans[k] == other[i].spans[k])
                ++k;
            tail.spans.assign(lines[i].spans.begin() + std::ptrdiff_t(k), lines[i].spans.begin() + std::ptrdiff_t(std::min(k + 4, lines[i].spans.size())));
            return "from span " + std::to_string(k) + ": " + ::testing::PrintToString(tail);
        };
        out += "line " + std::to_string(i) + "\n  got  " + from_first_difference(got, want) + "  want " +
               from_first_difference(want, got);
    }
    return out;
}

void finish(Session& s, HighlightUpdate u) {
    while (u.pending_from_line) u = s.continue_highlight(3);
}

// Every line tokenized in one go, every block parsed in one go.
std::vector<Line> fresh(const std::string& text, bool overlay = true) {
    Session s(theme());
    if (overlay) s.set_fence_highlighter(std::make_shared<treesitter::TreeSitterFenceHighlighter>());
    s.set_time_budget(std::chrono::microseconds(0));
    finish(s, s.set_text(text));
    return shown(s);
}

// Pieces the edits insert: fence lines of several kinds, Rust and plain lines, fragments.
const std::vector<std::string> pieces{
    "```rust\n", "```\n", "```python\n", "~~~rs\n", "~~~\n", "````\n", "    ```\n", "```Rust\n",
    "fn main() {\n", "}\n", "let s = \"a\";\n", "// note\n", "# Title\n", "\n", "text\n",
    "`", "rust", "rs", "py", "\"", "x", "{", "*", "\n\n", "\t",
};

// A random edit of `text`: a replacement from `inserts` (or a deletion, one time in
// `delete_one_in`) over up to `max_len` units; applied to `text` and noted in `log`.
template <class Pick>
TextEdit random_edit(Pick& pick, std::string& text, const std::vector<std::string>& inserts, size_t max_len,
                     size_t delete_one_in, std::string& log) {
    TextEdit edit;
    edit.start_utf16 = pick(text.size() + 1);
    edit.len_utf16 = pick(3) == 0 ? pick(std::min<size_t>(max_len, text.size() - edit.start_utf16) + 1) : 0;
    if (pick(delete_one_in) != 0) edit.replacement = inserts[pick(inserts.size())];
    text.replace(edit.start_utf16, edit.len_utf16, edit.replacement);
    log += "\nedit " + std::to_string(edit.start_utf16) + "+" + std::to_string(edit.len_utf16) + " " +
           ::testing::PrintToString(edit.replacement);
    return edit;
}

uint32_t seed() {
    const char* env = std::getenv("HUELOOM_PROPERTY_SEED");
    const uint32_t s = env ? uint32_t(std::strtoul(env, nullptr, 10)) : std::random_device{}();
    std::printf("HUELOOM_PROPERTY_SEED=%u\n", s);
    return s;
}

// A closing fence typed below a block, on a line of its own, moves the block's end without
// touching its lines: the overlay of the old, longer block (an unclosed string) must not stay.
TEST(EditProperty, AClosingFenceTypedBelowABlockOverlaysItAgain) {
    std::string text = "~~~rs\n\"pyx\n~let s = \"a\";\nrs";
    Session s(theme());
    s.set_fence_highlighter(std::make_shared<treesitter::TreeSitterFenceHighlighter>());
    s.set_line_budget(1);
    finish(s, s.set_text(text));
    const size_t closer_at = text.find("~let");
    TextEdit edit;
    edit.start_utf16 = closer_at;
    edit.len_utf16 = 0;
    edit.replacement = "~~~\n";
    text.insert(closer_at, edit.replacement);
    finish(s, s.apply_edit(edit));
    EXPECT_EQ(shown(s), fresh(text));
}

TEST(EditProperty, EditedSessionEqualsAFreshOne) {
    std::mt19937 random(seed());
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    for (int sequence = 0; sequence < 300; ++sequence) {
        std::string text;
        for (size_t i = 0, n = 3 + pick(10); i < n; ++i) text += pieces[pick(pieces.size())];
        Session s(theme());
        // Every block is parsed on a thread of its own, however small.
        s.set_fence_highlighter(std::make_shared<treesitter::TreeSitterFenceHighlighter>(0));
        const uint32_t budget = uint32_t(1 + pick(4));
        s.set_line_budget(budget);  // small budgets stop runs inside blocks
        // A time budget of a microsecond leaves nearly every block parse running past its run,
        // to be picked up by later runs, after edits or not.
        const bool tiny_time = pick(2) == 0;
        if (tiny_time) s.set_time_budget(std::chrono::microseconds(1));
        finish(s, s.set_text(text));
        std::string log = "budget " + std::to_string(budget) + (tiny_time ? ", 1 us" : "") +
                          ", start: " + ::testing::PrintToString(text);
        for (int step = 0; step < 12; ++step) {
            const TextEdit edit = random_edit(pick, text, pieces, 12, 4, log);
            // Some edits are followed at once by the next, before their runs finish.
            auto u = s.apply_edit(edit);
            if (pick(3) != 0) {
                finish(s, std::move(u));
            } else {
                log += " (unfinished)";
            }
        }
        finish(s, s.continue_highlight(3));
        ASSERT_EQ(s.text(), text);
        ASSERT_EQ(shown(s), fresh(text)) << log << "\nfinal: " << ::testing::PrintToString(text);
    }
}

// Blocks of the kinds that once stalled highlighting, small enough to cut often: a minified
// script line, a minified stylesheet line, deep brackets, a Rust line of unbalanced tokens.
std::string hostile_block(size_t kind, size_t bytes) {
    std::string line;
    for (size_t i = 0; line.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        switch (kind) {
            case 0: line += "var a" + n + "=function(b,c){return b&&c?\"s" + n + "\"+b.replace(/[a-z]+/g,'x'):[c,{k:" + n + "}]};"; break;
            case 1: line += ".c" + n + ">a:hover,#i" + n + "{color:#a0b0c0;margin:0 1px 2em;background:url(\"x.png\") no-repeat}"; break;
            case 2: line += "[[{\"k" + n + "\": [1, \"s\""; break;
            default: line += "{(<'a\"x#[!" + std::to_string(i % 97) + ";"; break;
        }
    }
    static const char* langs[] = {"js", "css", "json", "rust"};
    return std::string("```") + langs[kind] + "\n" + line + "\n```\n";
}

// The grammar side alone: block overlays, whose parses also run past their runs, are the first
// test's part.
TEST(EditProperty, LongLinesCutByTheTimeBudgetEndAsInOneGo) {
    std::mt19937 random(seed() ^ 0x5bd1e995u);
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    const std::vector<std::string> inserts{"\n", "```\n", "```js\n", "\"", "'", "/", "[", "]", "{", "}", "(", "*/", "/*", "x", "`"};
    for (int sequence = 0; sequence < 24; ++sequence) {
        std::string text = "# Notes\n\n";
        for (size_t i = 0, n = 1 + pick(3); i < n; ++i) text += hostile_block(pick(4), 1000 + pick(2000)) + "Text *x*.\n";
        Session s(theme());
        const auto time_budget = std::chrono::microseconds(std::vector<int>{1, 1, 30, 300}[pick(4)]);
        s.set_time_budget(time_budget);
        s.set_line_budget(uint32_t(1 + pick(48)));
        auto u = s.set_text(text);
        std::string log = std::to_string(time_budget.count()) + " us, start: " + ::testing::PrintToString(text);
        for (int step = 0; step < 6; ++step) {
            // Some runs first, so that the edit meets a line part-way.
            for (size_t runs = pick(40); runs > 0 && u.pending_from_line; --runs) u = s.continue_highlight(48);
            u = s.apply_edit(random_edit(pick, text, inserts, 20, 5, log));
        }
        finish(s, std::move(u));
        ASSERT_EQ(s.text(), text);
        const auto got = shown(s), want = fresh(text, false);
        ASSERT_TRUE(got == want) << differences(got, want) << log;
    }
}

}  // namespace
}  // namespace hueloom

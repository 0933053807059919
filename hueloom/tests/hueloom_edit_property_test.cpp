// Random edit sequences over notes with fences that open, close and change language: once its
// runs finish, an edited session shows exactly what a fresh session on the same text shows,
// grammar spans and fence overlays alike.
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

void finish(Session& s, HighlightUpdate u) {
    while (u.pending_from_line) u = s.continue_highlight(3);
}

std::vector<Line> fresh(const std::string& text) {
    Session s(theme());
    s.set_fence_highlighter(std::make_shared<treesitter::TreeSitterFenceHighlighter>());
    finish(s, s.set_text(text));
    return shown(s);
}

// Pieces the edits insert: fence lines of several kinds, Rust and plain lines, fragments.
const std::vector<std::string> pieces{
    "```rust\n", "```\n", "```python\n", "~~~rs\n", "~~~\n", "````\n", "    ```\n", "```Rust\n",
    "fn main() {\n", "}\n", "let s = \"a\";\n", "// note\n", "# Title\n", "\n", "text\n",
    "`", "rust", "rs", "py", "\"", "x", "{", "*", "\n\n", "\t",
};

uint32_t seed() {
    const char* env = std::getenv("HUELOOM_PROPERTY_SEED");
    const uint32_t s = env ? uint32_t(std::strtoul(env, nullptr, 10)) : std::random_device{}();
    std::printf("HUELOOM_PROPERTY_SEED=%u\n", s);
    return s;
}

TEST(EditProperty, EditedSessionEqualsAFreshOne) {
    std::mt19937 random(seed());
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    for (int sequence = 0; sequence < 300; ++sequence) {
        std::string text;
        for (size_t i = 0, n = 3 + pick(10); i < n; ++i) text += pieces[pick(pieces.size())];
        Session s(theme());
        s.set_fence_highlighter(std::make_shared<treesitter::TreeSitterFenceHighlighter>());
        const uint32_t budget = uint32_t(1 + pick(4));
        s.set_line_budget(budget);  // small budgets stop runs inside blocks
        // A time budget of a microsecond cuts nearly every block parse, so parses are resumed
        // across runs and edits.
        const bool tiny_time = pick(2) == 0;
        if (tiny_time) s.set_time_budget(std::chrono::microseconds(1));
        finish(s, s.set_text(text));
        std::string log = "budget " + std::to_string(budget) + (tiny_time ? ", 1 us" : "") +
                          ", start: " + ::testing::PrintToString(text);
        for (int step = 0; step < 12; ++step) {
            TextEdit edit;
            edit.start_utf16 = pick(text.size() + 1);
            edit.len_utf16 = pick(3) == 0 ? pick(std::min<size_t>(12, text.size() - edit.start_utf16) + 1) : 0;
            if (pick(4) != 0) edit.replacement = pieces[pick(pieces.size())];
            text.replace(edit.start_utf16, edit.len_utf16, edit.replacement);
            log += "\nedit " + std::to_string(edit.start_utf16) + "+" + std::to_string(edit.len_utf16) + " " +
                   ::testing::PrintToString(edit.replacement);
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

}  // namespace
}  // namespace hueloom

#include <gtest/gtest.h>

#include "hueloom/session.hpp"
#include "hueloom/treesitter.hpp"
#include "shown_spans.hpp"

namespace hueloom {
namespace {

constexpr Rgba fg{10, 20, 30, 255};
constexpr Rgba red{200, 0, 0, 255};
constexpr Rgba blue{0, 0, 200, 255};
constexpr Rgba green{0, 150, 0, 255};
constexpr Rgba orange{250, 150, 0, 255};
constexpr Rgba grey{120, 120, 120, 255};
constexpr Rgba purple{128, 0, 128, 255};  // only the grammar's embedded Rust takes it

HighlightTheme theme() {
    HighlightTheme t;
    t.foreground = fg;
    t.rules = {
        {"meta.embedded.block.rust", purple, false, false},   {"keyword", red, false, false},
        {"entity.name.function", blue, false, false}, {"entity.name.type", green, false, false},
        {"string", orange, false, false},        {"comment", grey, false, false},
    };
    return t;
}

// Supports Rust but can never highlight it, like a parse that could not start.
class FailingRustHighlighter : public interior::FenceHighlighter {
public:
    bool supports(std::string_view lang) const override { return lang == "rust"; }
    std::optional<std::vector<interior::InteriorSpan>> highlight(std::string_view, std::string_view) const override {
        return std::nullopt;
    }
};

std::unique_ptr<Session> session_with(std::string_view text, std::shared_ptr<interior::FenceHighlighter> highlighter,
                                      uint32_t budget = 48) {
    auto s = std::make_unique<Session>(theme());
    if (highlighter) s->set_fence_highlighter(std::move(highlighter));
    s->set_line_budget(budget);
    auto u = s->set_text(text);
    while (u.pending_from_line) u = s->continue_highlight(budget);
    return s;
}

std::unique_ptr<Session> session_with(std::string_view text, bool overlay, uint32_t budget = 48) {
    return session_with(text, overlay ? std::make_shared<treesitter::TreeSitterFenceHighlighter>() : nullptr, budget);
}

std::vector<Span> spans_of(const Session& s, uint32_t line) { return s.cache()[line].spans; }

// The style of the UTF-16 unit at `col` of `line`.
style::Style style_at(const Session& s, uint32_t line, uint32_t col) {
    for (const auto& sp : s.cache()[line].spans)
        if (col >= sp.start_utf16 && col < sp.start_utf16 + sp.len_utf16) return s.style_table()[sp.style_id];
    ADD_FAILURE() << "no span at " << line << ":" << col;
    return {};
}

uint32_t covered(const std::vector<Span>& spans) {
    uint32_t end = 0;
    for (const auto& sp : spans) {
        EXPECT_EQ(sp.start_utf16, end);
        end = sp.start_utf16 + sp.len_utf16;
    }
    return end;
}

const char* rust_doc =
    "# Title\n"
    "\n"
    "```Rust\n"
    "// note\n"
    "fn main() -> u32 {\n"
    "    let s = \"hé\";\n"
    "}\n"
    "```\n"
    "after\n";

TEST(FenceOverlay, RustBlockTakesTheHighlighterClasses) {
    Session s(theme());
    s.set_fence_highlighter(std::make_shared<treesitter::TreeSitterFenceHighlighter>());
    auto u = s.set_text(rust_doc);
    ASSERT_FALSE(u.pending_from_line);
    for (const auto& l : u.lines) EXPECT_EQ(l.spans, spans_of(s, l.line)) << "reported spans are the overlaid ones";

    EXPECT_EQ(style_at(s, 3, 0).fg, grey);   // // note
    EXPECT_EQ(style_at(s, 4, 0).fg, red);    // fn
    EXPECT_EQ(style_at(s, 4, 3).fg, blue);   // main
    EXPECT_EQ(style_at(s, 4, 13).fg, green); // u32
    EXPECT_EQ(style_at(s, 5, 4).fg, red);    // let
    EXPECT_EQ(style_at(s, 5, 12).fg, orange);  // "hé"
    // Text under no capture takes the block's base style: code, default colour.
    auto plain = style_at(s, 5, 8);  // s
    EXPECT_EQ(plain.fg, fg);
    EXPECT_TRUE(plain.monospace);
    // Overlaid lines are covered from their first character to their last, line feed excluded.
    for (uint32_t line = 3; line <= 6; ++line) EXPECT_EQ(covered(spans_of(s, line)), s.lines()[line].utf16_len - 1);
    // The fences and the text around the block keep the grammar spans.
    auto grammar = session_with(rust_doc, false);
    for (uint32_t line : {0u, 2u, 7u, 8u}) EXPECT_EQ(spans_of(s, line), spans_of(*grammar, line)) << line;
    // Where the grammar colours the embedded Rust, the overlay leaves the base colour.
    EXPECT_EQ(style_at(*grammar, 4, 2).fg, purple);
    EXPECT_EQ(style_at(s, 4, 2).fg, fg);
}

TEST(FenceOverlay, BlocksItDoesNotHandleKeepTheGrammarSpans) {
    for (const char* text : {
             "```python\ndef f():\n    return 1\n```\n",  // another language
             "```rust,ignore\nfn main() {}\n```\n",         // the first word is "rust,ignore"
             "```\nfn main() {}\n```\n",                    // no info word
         }) {
        auto overlaid = session_with(text, true);
        auto grammar = session_with(text, false);
        for (uint32_t line = 0; line < grammar->line_count(); ++line)
            EXPECT_EQ(spans_of(*overlaid, line), spans_of(*grammar, line)) << text << " line " << line;
    }
}

TEST(FenceOverlay, ARustBlockTheHighlighterCannotHandleKeepsTheGrammarSpans) {
    const char* text = "```rust\nfn main() {}\n```\n";
    auto failed = session_with(text, std::make_shared<FailingRustHighlighter>());
    auto grammar = session_with(text, false);
    for (uint32_t line = 0; line < grammar->line_count(); ++line)
        EXPECT_EQ(spans_of(*failed, line), spans_of(*grammar, line)) << line;
}

TEST(FenceOverlay, BrokenRustIsStillOverlaid) {
    auto s = session_with("```rust\nfn main( {\n    let x = ;\n```\n", true);
    EXPECT_EQ(style_at(*s, 1, 0).fg, red);   // fn
    EXPECT_EQ(style_at(*s, 2, 4).fg, red);   // let
}

TEST(FenceOverlay, UnclosedBlockIsOverlaidToTheLastLine) {
    auto s = session_with("text\n~~~rs\nfn a() {}\nfn b() {}", true);
    EXPECT_EQ(style_at(*s, 2, 0).fg, red);
    EXPECT_EQ(style_at(*s, 3, 3).fg, blue);
    EXPECT_EQ(covered(spans_of(*s, 3)), 9u);
}

TEST(FenceOverlay, BlockIsOverlaidByTheRunThatReachesItsEnd) {
    const char* text = "```rust\nfn a() {}\nfn b() {}\nfn c() {}\n```\n";
    auto grammar = session_with(text, false);
    Session s(theme());
    s.set_fence_highlighter(std::make_shared<treesitter::TreeSitterFenceHighlighter>());
    s.set_line_budget(2);
    auto u = s.set_text(text);
    EXPECT_EQ(u.pending_from_line, 2u);
    EXPECT_EQ(spans_of(s, 1), spans_of(*grammar, 1));  // the block's end is not reached yet
    u = s.continue_highlight(2);
    EXPECT_EQ(u.pending_from_line, 4u);
    EXPECT_EQ(style_at(s, 1, 0).fg, red);
    ASSERT_FALSE(u.lines.empty());
    EXPECT_EQ(u.lines.front().line, 1u) << "the overlay reports the earlier block lines it rewrote";
    EXPECT_EQ(u.lines.front().line_start_utf16, 8u);
}

// After an edit and the runs that follow, every line has the spans a fresh session gives the
// new text, whatever the budget: an edit that breaks or mends the block changes all its lines.
TEST(FenceOverlay, EditsInsideABlockRestyleTheWholeBlock) {
    const std::string good = "intro\n```rust\nfn main() {\n    let s = \"x\";\n    s.len();\n}\n```\nafter\n";
    const size_t paren = good.find("()") + 1;
    struct Step {
        const char* what;
        TextEdit edit;
    };
    const std::vector<Step> steps = {
        {"break the signature", TextEdit{paren, 1, ""}},
        {"mend it", TextEdit{paren, 0, ")"}},
        {"type a character", TextEdit{good.find("len"), 0, "x"}},
        {"split a line", TextEdit{good.find("let"), 0, "\n"}},
        {"comment a line", TextEdit{good.find("fn"), 0, "// "}},
    };
    for (uint32_t budget : {1u, 48u}) {
        auto s = session_with(good, true, budget);
        for (const auto& step : steps) {
            auto u = s->apply_edit(step.edit);
            while (u.pending_from_line) u = s->continue_highlight(budget);
            auto fresh = session_with(s->text(), true);
            for (uint32_t line = 0; line < fresh->line_count(); ++line) {
                // Compare styles, not ids: ids depend on the order styles were first seen.
                auto a = spans_of(*s, line), b = spans_of(*fresh, line);
                ASSERT_EQ(a.size(), b.size()) << step.what << " budget " << budget << " line " << line;
                for (size_t i = 0; i < a.size(); ++i) {
                    EXPECT_EQ(a[i].start_utf16, b[i].start_utf16);
                    EXPECT_EQ(s->style_table()[a[i].style_id], fresh->style_table()[b[i].style_id])
                        << step.what << " budget " << budget << " line " << line;
                }
            }
        }
    }
}

using testing::shown;

// The line comments matter: tree-sitter stopped by its timeout at the end of one crashes.
TEST(FenceOverlay, AParseOverItsTimeBudgetGoesOnInLaterRuns) {
    std::string text = "# Notes\n\n```rust\n";
    for (int i = 0; i < 1500; ++i)
        text += "fn f" + std::to_string(i) + "(a: u32) -> u32 { let s = \"x\"; a + 1 } // note\n";
    text += "```\nAfter.\n";
    const uint32_t middle = 3 + 750;
    auto session = std::make_unique<Session>(theme());
    Session& s = *session;
    s.set_fence_highlighter(std::make_shared<treesitter::TreeSitterFenceHighlighter>());
    s.set_time_budget(std::chrono::microseconds(1));
    auto u = s.set_text(text);
    int runs = 1;
    for (; u.pending_from_line; ++runs) u = s.continue_highlight(48);
    EXPECT_GT(runs, int(s.line_count() / 48) + 2) << "the parse was never cut";
    EXPECT_TRUE(s.cache()[middle].overlaid);
    EXPECT_EQ(shown(s), shown(*session_with(text, true)));

    // An edit inside the block: until the new parse is in, the block shows its old overlay.
    const auto before = shown(s);
    const uint64_t at = text.find("let s", text.find("fn f750("));
    u = s.apply_edit(TextEdit{at + 4, 1, "t"});
    ASSERT_TRUE(u.pending_from_line);
    for (uint32_t line : {uint32_t(3), middle - 1, middle + 1, uint32_t(3 + 1499)}) {
        EXPECT_TRUE(s.cache()[line].overlaid) << line;
        EXPECT_EQ(shown(s)[line], before[line]) << line;
    }
    while (u.pending_from_line) u = s.continue_highlight(48);
    text.replace(at + 4, 1, "t");
    EXPECT_EQ(shown(s), shown(*session_with(text, true)));
}

// The parse runs on a thread that the session does not wait for when it goes.
TEST(FenceOverlay, ASessionGoneWhileItsBlockIsParsedLeavesTheParseToFinish) {
    std::string text = "```rust\n";
    for (int i = 0; i < 1500; ++i) text += "let v" + std::to_string(i) + " = [1, 2, 3]; // note\n";
    text += "```\n";
    for (int round = 0; round < 2; ++round) {
        auto s = std::make_unique<Session>(theme());
        s->set_fence_highlighter(std::make_shared<treesitter::TreeSitterFenceHighlighter>());
        s->set_time_budget(std::chrono::microseconds(1));
        auto u = s->set_text(text);
        if (round == 0) continue;  // gone with its parse still running
        while (u.pending_from_line) u = s->continue_highlight(48);
        EXPECT_TRUE(s->cache()[1].overlaid);
    }
}

TEST(DetectFences, Table) {
    struct Case {
        const char* text;
        std::vector<FenceRegion> expected;
    };
    const std::vector<Case> cases = {
        {"```rust\na\n```", {{"rust", 1, 1}}},
        {"x\n```Rust  extra words\na\n```\ny", {{"rust", 2, 2}}},
        {"```rust,ignore\na\n```", {{"rust,ignore", 1, 1}}},
        {"```\na\n```", {{"", 1, 1}}},
        {"```rust\n```\n", {{"rust", 1, 0}}},
        {"```rs\na\nb", {{"rs", 1, 2}}},
        {"``` a`b\nx\n```", {{"", 3, 2}}},  // not a fence; the last line opens an empty one
        {"~~~ a`b\nx\n~~~", {{"a`b", 1, 1}}},
        {"````rust\na\n```\n````", {{"rust", 1, 2}}},
        {"```rust\na\n`````", {{"rust", 1, 1}}},
        {"```rust\na\n    ```\n```", {{"rust", 1, 2}}},
        {"```rust\na\n``` x\n```", {{"rust", 1, 2}}},
        {"```rust\r\na\r\n```  \r\nb", {{"rust", 1, 1}}},
        {"~~~rust\na\n```\n~~~", {{"rust", 1, 2}}},
        {"   ```go\na\n```", {{"go", 1, 1}}},
        {"    ```rust\na", {}},
        {"``rust\na", {}},
        {"\xE3\x80\x80```x\n\xE3\x80\x80 ```y\n", {{"x", 1, 2}}},  // U+3000 is white space of 3 bytes
        {"```\xC3\x84" "Bc\n", {{"\xC3\xA4" "bc", 1, 1}}},
        {"```a\n```\n```b\nc\n```", {{"a", 1, 0}, {"b", 3, 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(session::detect_fences(document::split_lines(c.text)), c.expected) << c.text;
}

}  // namespace
}  // namespace hueloom

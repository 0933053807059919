/*
 * These tests drive a highlighting Session through its public calls and check what it reports.
 * Text goes in through set_text or apply_edit, each of which already runs the highlighter within
 * the line and time budgets. The update they return lists the lines whose spans were reported, and
 * pending_from_line holds the line where continue_highlight must resume. Budgets are therefore set
 * before the call they should limit, and a test that needs finished spans loops until nothing is
 * pending. The edit tests compare the incremental result with that of a new session given the same
 * final text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "hueloom/session.hpp"
#include "shown_spans.hpp"

namespace hueloom {
namespace {

// The three colours differ, so comparing a span's colour with one of them tells which rule, or the
// default, decided it.
constexpr Rgba fg{10, 20, 30, 255};
constexpr Rgba muted{100, 100, 100, 255};
constexpr Rgba code{0, 128, 0, 255};

// With no rules, every token resolves to the default style, so tests of budgets and offsets need
// not care about Markdown constructs.
HighlightTheme plain_theme() {
    HighlightTheme t;
    t.foreground = fg;
    return t;
}

// The rules overlap on purpose: a heading's "#" matches both the punctuation rule and the heading
// rule. The bold rule has no colour, so bold text must fall back to the foreground.
HighlightTheme rules_theme() {
    HighlightTheme t;
    t.foreground = fg;
    t.rules = {
        {"punctuation.definition.bold, punctuation.definition.heading", muted, false, false},
        {"markup.bold", std::nullopt, true, false},
        {"markup.raw", code, false, false},
        {"markup.heading", muted, true, false},
    };
    return t;
}

// Keeps the update's own order, so comparisons with a list also check that lines come in ascending
// order and without duplicates.
std::vector<uint32_t> reported(const HighlightUpdate& u) {
    std::vector<uint32_t> out;
    for (const auto& l : u.lines) out.push_back(l.line);
    return out;
}

// Returns the UTF-16 length that the spans cover, starting from unit 0. A gap, an overlap or an
// empty span fails the test here, so callers need only compare the total with the line's length.
// No spans give 0.
uint32_t covered(const std::vector<Span>& spans) {
    uint32_t end = 0;
    for (const auto& s : spans) {
        EXPECT_EQ(s.start_utf16, end) << "spans must be contiguous";
        EXPECT_GT(s.len_utf16, 0u);
        end = s.start_utf16 + s.len_utf16;
    }
    return end;
}

// An empty line has no units to style, so it is neither reported nor left pending, although it
// counts as a line.
TEST(Session, NewSessionAndEmptyTexts) {
    Session s(rules_theme());
    EXPECT_EQ(s.line_count(), 1u);
    auto u = s.continue_highlight(10);
    EXPECT_TRUE(u.lines.empty());
    EXPECT_FALSE(u.pending_from_line);
    ASSERT_EQ(s.style_table().size(), 1u);
    EXPECT_EQ(s.style_table()[0], (style::Style{false, false, false, fg}));

    u = s.set_text("");
    EXPECT_TRUE(u.lines.empty());
    EXPECT_FALSE(u.pending_from_line);

    u = s.set_text("a\n");
    EXPECT_EQ(s.line_count(), 2u);
    ASSERT_EQ(reported(u), std::vector<uint32_t>{0});
    EXPECT_EQ(covered(u.lines[0].spans), 2u);  // the line feed included
    EXPECT_EQ(s.text(), "a\n");
}

// With a budget of one line, the three lines need three runs, and each run returns the next line
// to start from until the last returns none.
TEST(Session, BudgetSplitsRuns) {
    Session s(plain_theme());
    s.set_line_budget(1);
    auto u = s.set_text("a\nb\nc");
    EXPECT_EQ(reported(u), std::vector<uint32_t>{0});
    EXPECT_EQ(u.pending_from_line, 1u);
    u = s.continue_highlight(1);
    EXPECT_EQ(reported(u), std::vector<uint32_t>{1});
    EXPECT_EQ(u.pending_from_line, 2u);
    EXPECT_EQ(u.lines[0].line_start_utf16, 2u);
    u = s.continue_highlight(0);  // as 1
    EXPECT_EQ(reported(u), std::vector<uint32_t>{2});
    EXPECT_FALSE(u.pending_from_line);
    s.set_line_budget(0);  // as 1
    u = s.set_text("x\ny");
    EXPECT_EQ(u.pending_from_line, 1u);
}

TEST(Session, SpansCountUtf16AndMergeEqualStyles) {
    Session s(rules_theme());
    // An emoji counts 2 units; inside the code span it has the code style.
    auto u = s.set_text("a`\xF0\x9F\x98\x80`b\n");
    ASSERT_EQ(u.lines.size(), 1u);
    const auto& spans = u.lines[0].spans;
    // The units are a, backtick, 2 for the emoji, backtick, b and the line feed: 1+1+2+1+1+1 = 7.
    // The three spans are [0,1), [1,5) and [5,7).
    EXPECT_EQ(covered(spans), 7u);
    auto table = s.style_table();
    uint32_t code_units = 0;
    for (const auto& sp : spans)
        if (table[sp.style_id].fg == code) code_units += sp.len_utf16;
    EXPECT_EQ(code_units, 4u);  // both backticks and the emoji
    EXPECT_EQ(spans.size(), 3u) << "the backticks and the emoji share a style and form one span";

    // With no rules, a heading of many tokens is one span.
    Session p(plain_theme());
    u = p.set_text("# a *b* c\n");
    ASSERT_EQ(u.lines.size(), 1u);
    EXPECT_EQ(u.lines[0].spans, (std::vector<Span>{{0, 10, 0}}));
}

TEST(Session, StyleTableInternsStylesAndMarksCode) {
    Session s(rules_theme());
    s.set_text("# head\n**bold** `code` text\n```python\nx = 1\n```\n");
    auto table = s.style_table();
    // Id 0 is the default text style, whatever the text contains.
    EXPECT_EQ(table[0], (style::Style{false, false, false, fg}));
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j) EXPECT_FALSE(table[i] == table[j]) << i << " " << j;
    // Finds the style of one UTF-16 unit by looking for the span that contains it. A unit outside
    // the spans gives a default Style.
    auto style_at = [&](uint32_t line, uint32_t unit) {
        auto lines = s.spans_for_lines(line, 1);
        for (const auto& sp : lines[0].spans)
            if (unit >= sp.start_utf16 && unit < sp.start_utf16 + sp.len_utf16) return table[sp.style_id];
        return style::Style{};
    };
    // The punctuation rule supplies the colour, while bold still comes from the heading rule: a
    // false flag in one rule does not cancel a true one from another.
    EXPECT_EQ(style_at(0, 0), (style::Style{true, false, false, muted}));  // "#": punctuation colour, heading bold
    EXPECT_EQ(style_at(0, 3), (style::Style{true, false, false, muted}));
    EXPECT_EQ(style_at(1, 3), (style::Style{true, false, false, fg}));     // bold text, default colour
    EXPECT_EQ(style_at(1, 10), (style::Style{false, false, true, code}));  // inline code
    EXPECT_EQ(style_at(1, 17), (style::Style{false, false, false, fg}));   // plain paragraph text
    EXPECT_TRUE(style_at(3, 0).monospace);                                  // fenced python
    // The heading's "#" and its text resolve to one style, so they share an id.
    auto line0 = s.spans_for_lines(0, 1);
    EXPECT_EQ(line0[0].spans.size(), 1u);
}

TEST(Session, SetThemeResetsStylesAndReportsEveryLine) {
    Session s(rules_theme());
    s.set_text("# a\nb\n\nc");
    EXPECT_GT(s.style_table().size(), 1u);
    HighlightTheme other = rules_theme();
    other.foreground = Rgba{1, 2, 3, 255};
    auto u = s.set_theme(other);
    EXPECT_EQ(reported(u), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(s.style_table()[0].fg, (Rgba{1, 2, 3, 255}));

    Session empty(rules_theme());
    // A theme change on a session without text leaves the default style as the sole entry.
    empty.set_theme(other);
    EXPECT_EQ(empty.style_table().size(), 1u);
}

TEST(Session, SpansForLinesClamps) {
    Session s(plain_theme());
    s.set_text("a\nbb\nc");
    EXPECT_TRUE(s.spans_for_lines(3, 5).empty());
    auto got = s.spans_for_lines(1, 10);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].line, 1u);
    EXPECT_EQ(got[0].line_start_utf16, 2u);
    EXPECT_EQ(got[1].line_start_utf16, 5u);
}

std::string ten_lines() {
    std::string t;
    for (int i = 0; i < 10; ++i) t += "line " + std::to_string(i) + " text\n\n";
    return t;  // paragraphs separated by blank lines: 21 lines
}

TEST(Session, EditsReHighlightOnlyWhatTheyTouch) {
    Session s(rules_theme());
    // The budget exceeds the 21 or 22 lines, so each edit finishes in its own run and the reported
    // lines show how far its effect spread.
    s.set_line_budget(100);
    s.set_text(ten_lines());
    // Typing "**" pairs into line 10 changes its spans only; the state after it is unchanged.
    uint64_t at = 0;
    for (uint32_t i = 0; i < 10; ++i) at += s.lines()[i].utf16_len;
    auto u = s.apply_edit(TextEdit{at, 0, "**x** "});
    EXPECT_EQ(reported(u), std::vector<uint32_t>{10});
    EXPECT_EQ(u.line_delta, 0);
    EXPECT_FALSE(u.pending_from_line);
    EXPECT_EQ(u.lines[0].line_start_utf16, at);

    // A line feed in the middle of a line: two lines, the later ones keep their spans.
    u = s.apply_edit(TextEdit{at + 2, 0, "\n"});
    EXPECT_EQ(u.line_delta, 1);
    EXPECT_EQ(s.line_count(), 22u);
    EXPECT_EQ(reported(u), (std::vector<uint32_t>{10, 11}));

    // Deleting it again joins them.
    u = s.apply_edit(TextEdit{at + 2, 1, ""});
    EXPECT_EQ(u.line_delta, -1);
    EXPECT_EQ(s.line_count(), 21u);
    // substr counts bytes, which match the edit's units here because the text is ASCII.
    EXPECT_EQ(s.text().substr(at, 8), "**x** li");

    Session fresh(rules_theme());
    fresh.set_line_budget(100);
    fresh.set_text(s.text());
    EXPECT_EQ(fresh.spans_for_lines(0, 100), s.spans_for_lines(0, 100)) << "incremental result equals a fresh one";
}

TEST(Session, OpeningAFenceChangesEveryLineAfterIt) {
    Session s(rules_theme());
    s.set_line_budget(1000);
    s.set_text(ten_lines());
    auto u = s.apply_edit(TextEdit{0, 0, "```\n"});
    EXPECT_EQ(u.line_delta, 1);
    std::vector<uint32_t> want;
    for (uint32_t i = 0; i < 21; ++i)
        if (i == 0 || s.lines()[i].text != "\n") want.push_back(i);
    // every non-empty line turned into code (blank lines keep the code style too, but may equal)
    auto got = reported(u);
    for (uint32_t line : want) EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << line;
    EXPECT_FALSE(u.pending_from_line);
    auto table = s.style_table();
    auto line5 = s.spans_for_lines(5, 1);
    EXPECT_TRUE(table[line5[0].spans[0].style_id].monospace);

    // With a budget the work is spread over runs and the edit's dirty range holds.
    Session b(rules_theme());
    b.set_line_budget(1000);
    b.set_text(ten_lines());
    b.set_line_budget(3);
    u = b.apply_edit(TextEdit{0, 0, "```\n"});
    EXPECT_EQ(u.pending_from_line, 3u);
    while (u.pending_from_line) u = b.continue_highlight(3);
    EXPECT_EQ(b.spans_for_lines(0, 100), s.spans_for_lines(0, 100));
}

TEST(Session, PendingLineMovesWithEdits) {
    struct Case {
        TextEdit edit;
        // The line where the edit's run starts. With a budget of 1 that run finishes this line, so
        // the update should name the one after it.
        uint32_t want_pending;
    } cases[] = {
        {{0, 0, "x"}, 0},            // before the pending line: the edit's line
        {{4, 0, "\n\n"}, 2},         // inside line 2 (the pending one)
    };
    for (const auto& c : cases) {
        Session s(plain_theme());
        s.set_line_budget(2);
        auto u = s.set_text("a\nb\nc\nd\ne\n");
        ASSERT_EQ(u.pending_from_line, 2u);
        s.set_line_budget(1);
        u = s.apply_edit(c.edit);
        // The fallback 999 turns a missing pending line into a plain mismatch.
        EXPECT_EQ(u.pending_from_line.value_or(999), c.want_pending + 1) << c.edit.replacement;
    }
    // An edit after the pending line leaves it first; the run then resumes there.
    Session s(plain_theme());
    s.set_line_budget(2);
    s.set_text("a\nb\nc\nd\ne\n");
    s.set_line_budget(1);
    auto u = s.apply_edit(TextEdit{9, 0, "\n"});  // line 4, after the pending line 2: it stays first
    EXPECT_EQ(reported(u), std::vector<uint32_t>{2});
    EXPECT_EQ(u.pending_from_line, 3u);
}

using testing::shown;

// Gives the result that the cut runs must reproduce, from a new session with a time budget of
// zero. The loop is still needed, as the line budget can leave lines pending.
auto shown_in_one_go(const std::string& text) {
    Session s(rules_theme());
    s.set_time_budget(std::chrono::microseconds(0));
    auto u = s.set_text(text);
    while (u.pending_from_line) u = s.continue_highlight(48);
    return shown(s);
}

TEST(Session, ALongLinePastTheTimeBudgetGoesOnInLaterRuns) {
    // Builds one line without a line feed. Rules c0 to c9 take 63 bytes and later ones 64, so the
    // loop ends after c47 with 630 + 38 * 64 = 3062 bytes.
    std::string css;
    for (int i = 0; css.size() < 3000; ++i)
        css += ".c" + std::to_string(i) + ">a:hover{color:#a0b0c0;margin:0 1px;background:url(\"x.png\")}";
    std::string text = "# Title\n```css\n" + css + "\n```\nafter **bold**\n";
    constexpr uint32_t long_line = 2;

    Session s(rules_theme());
    s.set_time_budget(std::chrono::microseconds(1));
    auto u = s.set_text(text);
    int runs_inside = 0, reports = 0;
    // Must see each update once, including that of set_text. It counts the runs that stop with the
    // long line pending and the reports that contain it.
    auto count = [&](const HighlightUpdate& update) {
        const auto lines = reported(update);
        reports += int(std::count(lines.begin(), lines.end(), long_line));
        if (update.pending_from_line == long_line) {
            ++runs_inside;
            EXPECT_TRUE(s.cache()[long_line].spans.empty()) << "a line part-way shows nothing new";
        }
    };
    count(u);
    while (u.pending_from_line) count(u = s.continue_highlight(48));
    EXPECT_GT(runs_inside, 20) << "the line was never cut";
    EXPECT_EQ(reports, 1) << "the line is reported once, by the run that finishes it";
    EXPECT_EQ(shown(s), shown_in_one_go(text));

    Session short_lines(rules_theme());
    short_lines.set_time_budget(std::chrono::microseconds(1));
    EXPECT_FALSE(short_lines.set_text("# a\nb *c*\n```js\nvar x = 1;\n```\n" + css.substr(0, 1000)).pending_from_line)
        << "short lines are not cut, so one run takes an ordinary note";

    // Edits while the line is part-way: in the line itself (its progress is dropped), before
    // it (the line goes on from the same state) and after it.
    const size_t in_line = text.find("c40>");
    struct Case {
        const char* name;
        size_t at;
        const char* replacement;
    } cases[] = {
        {"inside", in_line, "\"x"},
        {"before", 2, "x"},
        {"before, changing its state", text.find("```css"), "x"},
        {"before, moving it down", text.find("```css"), "\n"},
        {"after", text.find("after"), "*"},
    };
    for (const auto& c : cases) {
        // Setting the text again starts each case from the same unedited state.
        u = s.set_text(text);
        for (int i = 0; i < 10; ++i) u = s.continue_highlight(48);
        // Checks that the edit really arrives with the long line unfinished; otherwise the case
        // would test an ordinary edit.
        ASSERT_EQ(u.pending_from_line, long_line) << c.name;
        u = s.apply_edit(TextEdit{c.at, 0, c.replacement});
        while (u.pending_from_line) u = s.continue_highlight(48);
        std::string edited = text;
        edited.insert(c.at, c.replacement);
        EXPECT_EQ(s.text(), edited);
        EXPECT_EQ(shown(s), shown_in_one_go(edited)) << c.name;
    }
}

TEST(Session, WarmUpIsHarmlessAnywhere) {
    Session s(rules_theme());
    s.set_text("# a\n```rust\nfn main() {}\n```\n");
    auto before = s.spans_for_lines(0, 10);
    // Two threads call warm_up at once, and a third call follows when both are done. None of them
    // may disturb the spans of a session that already exists.
    std::thread a([] { warm_up(); });
    std::thread b([] { warm_up(); });
    a.join();
    b.join();
    warm_up();
    EXPECT_EQ(s.spans_for_lines(0, 10), before);
}

}  // namespace
}  // namespace hueloom

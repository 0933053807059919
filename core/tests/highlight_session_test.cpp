/*
 * A session keeps a text, its line spans and a style table, and reports after each change which
 * lines came out differently. The tests drive it through new text, edits, theme changes and small
 * line budgets, then compare it with a new session given the final text. Style ids belong to one
 * session, so spans are compared by the styles they stand for. Offsets and lengths are UTF-16
 * units throughout.
 */
#include "highlight/highlight_session.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "highlight_cache.hpp"
#include "temp_dir.hpp"
#include "theme_engine.hpp"

namespace wren::highlight {

// The test library finds this by argument-dependent lookup, which does not look into the unnamed
// namespace below, so it has to stay out here beside the type.
void PrintTo(const HlStyle& s, std::ostream* os) {
  *os << s.fg_hex << (s.bold ? " bold" : "") << (s.italic ? " italic" : "") << (s.monospace ? " mono" : "");
}

namespace {

using theme::ThemeEngine;
using theme::ThemeTokens;

ThemeTokens light() { return *theme::builtin_theme("Light"); }
ThemeTokens dark() { return *theme::builtin_theme("Dark"); }

// "#rrggbb" as the style table writes an opaque token colour.
std::string opaque(const std::string& token) { return token + "ff"; }

std::string colour_hex(const hueloom::Rgba& c) { return fg_hex(c); }

// A line's spans with their styles looked up, so sessions whose ids differ can be compared.
struct StyledSpan {
  // The start counts from the beginning of the line, not of the text.
  uint32_t start, len;
  HlStyle style;
  bool operator==(const StyledSpan&) const = default;
};
using StyledLines = std::vector<std::vector<StyledSpan>>;

// The table and the spans come from two separate calls, so no other thread may change the session
// in between; an id from a newer table could be looked up in the older one.
StyledLines styled(HighlightSession& session) {
  const auto table = session.style_table();
  StyledLines out;
  for (const auto& line : session.spans_for_lines(0, session.line_count())) {
    auto& spans = out.emplace_back();
    for (const auto& s : line.spans) spans.push_back({s.start_utf16, s.len_utf16, table.at(s.style_id)});
  }
  return out;
}

// The style of the UTF-16 unit at `column` of `line`.
HlStyle style_at(HighlightSession& session, uint32_t line, uint32_t column) {
  const auto table = session.style_table();
  const auto lines = session.spans_for_lines(line, 1);
  for (const auto& s : lines.at(0).spans) {
    if (column >= s.start_utf16 && column < s.start_utf16 + s.len_utf16) return table.at(s.style_id);
  }
  // ADD_FAILURE does not leave the function, so a default style goes back and the caller's
  // comparison still runs.
  ADD_FAILURE() << "no span at " << line << ":" << column;
  return {};
}

// The reference for incremental work: the same text highlighted from nothing, so spans left stale
// by an edit show up as a difference.
StyledLines fresh(const std::string& text, const ThemeTokens& theme) {
  auto session = HighlightSession::new_(theme);
  session->set_text(text);
  return styled(*session);
}

std::vector<uint32_t> reported(const HlUpdate& update) {
  std::vector<uint32_t> out;
  for (const auto& l : update.lines) out.push_back(l.line);
  return out;
}

TEST(HighlightTheme, SheetFromTokens) {
  const auto tokens = light();
  const auto sheet = highlight_theme_from_tokens(tokens);
  ASSERT_EQ(sheet.rules.size(), 32u);
  EXPECT_EQ(colour_hex(sheet.foreground), opaque(tokens.text_primary));
  // Only the first 25 characters are compared, which is the length of this selector, so more may
  // follow it in the rule.
  EXPECT_EQ(sheet.rules[0].selector.substr(0, 25), "markup.heading.1.markdown");
  EXPECT_EQ(colour_hex(*sheet.rules[0].foreground), opaque(tokens.accent));
  EXPECT_TRUE(sheet.rules[0].bold);
  EXPECT_EQ(sheet.rules[31].selector, "meta.diff.range, punctuation.definition.range, meta.separator.diff");
  // Rotated accents differ from the accent but keep its alpha.
  for (size_t rotated : {2u, 23u, 24u}) {
    EXPECT_NE(*sheet.rules[rotated].foreground, *sheet.rules[0].foreground) << rotated;
  }

  auto odd = tokens;
  odd.accent = "not a colour";
  odd.accent_hover = "#005ecb80";
  const auto grey = highlight_theme_from_tokens(odd);
  // An unreadable accent becomes opaque grey. Rules 2 and 23 use a rotated accent and still end up
  // the same, because grey has no hue to turn.
  for (size_t accent_rule : {0u, 2u, 7u, 21u, 23u}) {
    EXPECT_EQ(colour_hex(*grey.rules[accent_rule].foreground), "#808080ff") << accent_rule;
  }
  // The hover colour was given with its own alpha, which stays 80 instead of becoming ff.
  EXPECT_EQ(colour_hex(*grey.rules[1].foreground), "#005ecb80");
}

constexpr std::string_view fenced_note =
    "# Title\n"
    "Plain *em* text\n"
    "```python\n"
    "x = 1  # note\n"
    "```\n"
    "after\n";

TEST(HighlightSession, MarkdownWithAFenceConvergesToTheThemesStyles) {
  const auto tokens = light();
  auto session = HighlightSession::new_(tokens);
  const auto update = session->set_text(fenced_note);
  EXPECT_FALSE(update.pending_from_line);
  EXPECT_EQ(update.line_delta, 0);
  EXPECT_EQ(update.lines, session->spans_for_lines(0, 6)) << "every line with spans is reported";
  EXPECT_EQ(session->line_count(), 7u);

  const std::regex hex("#[0-9a-f]{8}");
  for (const auto& style : session->style_table()) EXPECT_TRUE(std::regex_match(style.fg_hex, hex)) << style.fg_hex;
  EXPECT_EQ(session->style_table().at(0), (HlStyle{opaque(tokens.text_primary), false, false, false}));

  EXPECT_EQ(style_at(*session, 0, 2), (HlStyle{opaque(tokens.accent), true, false, false}));
  EXPECT_EQ(style_at(*session, 1, 0), (HlStyle{opaque(tokens.text_primary), false, false, false}));
  EXPECT_TRUE(style_at(*session, 1, 7).italic);
  // Column 4 of the code line is the number 1 and column 9 is inside the comment. Both are
  // monospace because of the fence, on top of the colours the Python grammar gives them.
  EXPECT_EQ(style_at(*session, 3, 4), (HlStyle{opaque(tokens.warning), false, false, true}));
  EXPECT_EQ(style_at(*session, 3, 9), (HlStyle{opaque(tokens.text_muted), false, true, true}));
  EXPECT_FALSE(style_at(*session, 5, 0).monospace) << "the fence closed";

  // A small budget gets to the same result over several calls.
  auto slow = HighlightSession::new_(tokens);
  slow->set_line_budget(2);
  auto step = slow->set_text(fenced_note);
  EXPECT_EQ(reported(step), (std::vector<uint32_t>{0, 1}));
  // The counter stops the loop if highlighting never finishes. The budget covered two of the seven
  // lines, so five remain at one a call, the empty last one included.
  int calls = 0;
  while (step.pending_from_line && ++calls < 10) step = slow->continue_highlight(1);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(styled(*slow), styled(*session));
}

TEST(HighlightSession, AnEditChangesOnlyWhatItMust) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "line " + std::to_string(i) + " with *words*\n";
  auto session = HighlightSession::new_(light());
  session->set_text(text);
  // Asks the session each time, because every edit may move the lines after it.
  const auto line_start = [&](uint32_t line) { return session->spans_for_lines(line, 1).at(0).line_start_utf16; };

  // Typing inside line 5.
  auto update = session->apply_edit(line_start(5) + 2, 0, "x");
  EXPECT_EQ(reported(update), (std::vector<uint32_t>{5}));
  EXPECT_EQ(update.line_delta, 0);
  text.insert(line_start(5) + 2, "x");
  EXPECT_EQ(styled(*session), fresh(text, light()));

  // Splitting line 3 reports the two halves; the lines below only shift.
  const uint64_t split = line_start(3) + 4;
  update = session->apply_edit(split, 0, "\n");
  EXPECT_EQ(update.line_delta, 1);
  EXPECT_EQ(reported(update), (std::vector<uint32_t>{3, 4}));
  text.insert(split, "\n");
  EXPECT_EQ(styled(*session), fresh(text, light()));

  // Opening a fence turns every following line into code.
  update = session->apply_edit(line_start(2), 0, "```\n");
  EXPECT_EQ(update.line_delta, 1);
  EXPECT_EQ(update.lines.size(), 10u) << "line 2 and everything after it";
  EXPECT_TRUE(style_at(*session, 9, 0).monospace);
  text.insert(line_start(2), "```\n");
  EXPECT_EQ(styled(*session), fresh(text, light()));

  // Deleting it again (start of line 2 to start of line 3).
  update = session->apply_edit(line_start(2), 4, "");
  EXPECT_EQ(update.line_delta, -1);
  text.erase(line_start(2), 4);
  EXPECT_EQ(styled(*session), fresh(text, light()));
  EXPECT_FALSE(style_at(*session, 9, 0).monospace);
}

TEST(HighlightSession, Utf16OffsetsForNonAsciiText) {
  testing::TempDir dir;
  // "é" is one UTF-16 unit, the emoji two.
  auto session = HighlightSession::new_(light());
  // The units are é at 0, the emoji at 1 and 2, a space at 3, the bold part from 4 to 8 and the
  // line feed at 9, so the next line starts at 10.
  session->set_text("é\xF0\x9F\x98\x80 **b**\nnext");
  auto lines = session->spans_for_lines(0, 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].line_start_utf16, 10u);
  const auto table = session->style_table();
  uint32_t bold_start = 0, bold_len = 0, covered = 0;
  for (const auto& s : lines[0].spans) {
    // This must run before the length is added to, since a length of zero is what marks the first
    // bold span.
    if (table.at(s.style_id).bold && !bold_len) bold_start = s.start_utf16;
    if (table.at(s.style_id).bold) bold_len += s.len_utf16;
    covered += s.len_utf16;
  }
  EXPECT_EQ(bold_start, 4u);
  EXPECT_EQ(bold_len, 5u);
  EXPECT_EQ(covered, 10u) << "the line feed included";

  // Replacing the "b" (unit 6) and a range ending inside the emoji's pair, which ends before it.
  session->apply_edit(6, 1, "ü€");
  session->apply_edit(0, 2, "É");
  EXPECT_EQ(session->spans_for_lines(1, 1).at(0).line_start_utf16, 11u);
  // The file name comes from the text, so a hit for the expected string shows that the session
  // holds exactly that text after both edits.
  session->save_highlight_cache(dir.str());
  EXPECT_TRUE(highlight_cache::load_highlight_cache(dir.str(), "É\xF0\x9F\x98\x80 **ü€**\nnext", light()));
}

TEST(HighlightSession, SetThemeRestyles) {
  auto session = HighlightSession::new_(light());
  session->set_text(fenced_note);
  const auto before = session->style_table();
  const auto has = [](const std::vector<HlStyle>& table, const std::string& fg) {
    return std::any_of(table.begin(), table.end(), [&](const HlStyle& s) { return s.fg_hex == fg; });
  };
  EXPECT_TRUE(has(before, opaque(light().accent)));

  const auto update = session->set_theme(dark());
  EXPECT_FALSE(update.pending_from_line);
  EXPECT_EQ(update.lines.size(), 6u) << "all cached spans were emptied, so every line comes again";
  const auto after = session->style_table();
  EXPECT_EQ(after.at(0).fg_hex, opaque(dark().text_primary));
  EXPECT_TRUE(has(after, opaque(dark().accent)));
  // The table is built anew for the theme; rows added to the old one would leave the light accent
  // in it.
  EXPECT_FALSE(has(after, opaque(light().accent)));
  EXPECT_EQ(styled(*session), fresh(std::string(fenced_note), dark()));
}

TEST(HighlightSession, RustFencesAreStyledFromTheSyntaxTree) {
  const auto tokens = light();
  auto session = HighlightSession::new_(tokens);
  session->set_text("```rust\nfn main() {}\n```\n");
  EXPECT_EQ(style_at(*session, 1, 0), (HlStyle{opaque(tokens.accent), false, false, true}));
  EXPECT_EQ(style_at(*session, 1, 3).fg_hex, opaque(tokens.accent_hover));
  // The overlay styles the code only, not the line feed the grammar spans would cover.
  const auto spans = session->spans_for_lines(1, 1).at(0).spans;
  ASSERT_FALSE(spans.empty());
  // The code is 12 units long, so a span that took in the line feed would end at 13.
  EXPECT_EQ(spans.back().start_utf16 + spans.back().len_utf16, 12u);
}

TEST(HighlightSession, CallableFromSeveralThreads) {
  // The reader's sum only works where spans cover the line feed. A rust fence would break it,
  // because its spans stop at the end of the code.
  const std::string base = "# one\nsome *text*\n```js\nlet a = 1;\n```\n";
  auto session = HighlightSession::new_(light());
  session->set_text(base);
  const auto expected = styled(*session);
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};

  std::thread editor([&] {
    for (int i = 0; i < 200; ++i) {
      session->apply_edit(6, 0, "## inserted *line*\n");
      session->apply_edit(6, 19, "");
    }
    done = true;
  });
  std::thread reader([&] {
    while (!done) {
      // Each line's spans must end where the next line starts: an edit is seen whole or not at all.
      const auto lines = session->spans_for_lines(0, 100);
      if (lines.size() != 6 && lines.size() != 7) ++bad;
      // The last line is left out, as no following start exists to compare it with.
      for (size_t i = 0; i + 1 < lines.size(); ++i) {
        uint64_t end = lines[i].line_start_utf16;
        for (const auto& s : lines[i].spans) end += s.len_utf16;
        if (end != lines[i + 1].line_start_utf16) ++bad;
      }
    }
  });
  std::thread warmer([] {
    // Warming up twice, while another thread is highlighting, has to be harmless.
    warm_up_highlighting();
    warm_up_highlighting();
  });
  // All threads must end before the final comparison, which reads the session in two calls and
  // needs the text to hold still.
  editor.join();
  reader.join();
  warmer.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(styled(*session), expected);
}

}  // namespace
}  // namespace wren::highlight

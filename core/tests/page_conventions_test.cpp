/*
 * Checks the small text conversions that build page styles and scripts: CSS numbers and colours,
 * filtered CSS values, JSON placed inside a script element, placeholder substitution and guarded
 * script calls. Each test passes literals and compares the exact text returned, and no state is
 * shared between tests. The table-driven tests trace the input of each row, so a failure names the
 * value that caused it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pages/chat_shell.hpp"
#include "pages/page_text.hpp"
#include "pages/preview.hpp"

namespace wren::pages {
namespace {

// Zero, negative and non-finite sizes fall back to 16. Other values take the shortest digits that
// read back the same, without an exponent, so 1e-7 is spelled out. A whole number too large for 64
// bits stops at the largest signed value, as 1e20 shows.
TEST(CssNumber, WholeShortestOrDefault) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {16, "16"},
      {14.5, "14.5"},
      {0.1, "0.1"},
      {0, "16"},
      {-3, "16"},
      {std::nan(""), "16"},
      {std::numeric_limits<double>::infinity(), "16"},
      {-std::numeric_limits<double>::infinity(), "16"},
      {13.000000000000002, "13.000000000000002"},
      {1e20, "9223372036854775807"},
      {1e-7, "0.0000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(preview::css_number(c.x), c.text);
  }
}

// The "#" is optional, digits come out in lower case and short forms are doubled, so "#fc0"
// becomes "#ffcc00". Text that is not a hex colour becomes the grey "#808080".
TEST(ThemeColours, WashesAndMarkersDropTheInputAlpha) {
  const struct {
    const char* colour;
    const char* opaque;
    const char* wash;
  } cases[] = {
      {"#3366ff", "#3366ff", "#3366ff29"}, {"3366FF", "#3366ff", "#3366ff29"}, {"#3366ff80", "#3366ff", "#3366ff29"},
      {"#fc0", "#ffcc00", "#ffcc0029"},    {"blue", "#808080", "#80808029"},   {"", "#808080", "#80808029"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(opaque_colour(c.colour), c.opaque);
    // The alpha digits are added to the opaque form, so "#3366ff80" gives "#3366ff29" and not a
    // colour with two alphas.
    EXPECT_EQ(wash(c.colour, "29"), c.wash);
  }
}

// Light accents get black text and dark ones white. Unreadable input gets white, and only one
// leading "#" is accepted, so "##ffffff" is unreadable too.
TEST(ChatAccentOn, BlackOrWhiteByContrast) {
  const struct {
    const char* accent;
    const char* on;
  } cases[] = {
      {"#ffffff", "#000000"}, {"#000000", "#ffffff"},   {"3366ff", "#ffffff"}, {"#fc0", "#000000"},
      {"blue", "#ffffff"},    {"#ffcc0080", "#000000"}, {"#ffff", "#000000"},  {"#zzzzzz", "#ffffff"},
      {"", "#ffffff"},        {"##ffffff", "#ffffff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accent);
    EXPECT_EQ(chat_shell::accent_on_colour(c.accent), c.on);
  }
}

// Dropping semicolons, colons and braces keeps a value inside its own declaration: "red;--x:1"
// shrinks to "red--x1". Spaces stay as they are, and both bytes of a non-ASCII letter go.
TEST(SanitizeCssValue, KeepsOnlyTheAllowedCharacters) {
  const struct {
    const char* value;
    const char* kept;
  } cases[] = {
      {"rgba(10, 20, 30, 0.5)", "rgba(10, 20, 30, 0.5)"},
      {"#fff; } body { background: url(\"x\") <b>", "#fff  body  background url(x) b"},
      {"red;--x:1", "red--x1"},
      {"caf\xC3\xA9", "caf"},
      {"50% 'quoted'", "50% quoted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(chat_shell::sanitize_css_value(c.value), c.kept);
  }
}

TEST(PageJson, SortedCompactAndScriptSafe) {
  // Keys are set out of order at both levels, so the sorted output cannot come from insertion
  // order.
  json::Value inner;
  inner.set("zeta", 1);
  inner.set("Alpha", true);
  json::Value outer;
  outer.set("b", std::move(inner));
  outer.set("a", "</script><!--<script>\u2028\xF0\x9F\x90\xA6\"\\\r");
  EXPECT_EQ(
      script_safe(sorted_json(outer)),
      "{\"a\":\"<\\/script>\\u003c!--<script>\u2028\xF0\x9F\x90\xA6\\\"\\\\\\r\",\"b\":{\"Alpha\":true,\"zeta\":1}}");
  // The added escapes are ordinary JSON ones, so parsing gives back the original text.
  const auto back = json::Value::parse(script_safe(sorted_json(outer)));
  EXPECT_EQ(*back.find("a"), json::Value("</script><!--<script>\u2028\xF0\x9F\x90\xA6\"\\\r"));
}

TEST(Substitution, InsertedTextIsNotScannedAgainByTheSameStep) {
  std::string page = "[{{A}}] [{{A}}] {{B}}";
  // The inserted text contains the placeholder itself; scanning it again would never end.
  substitute(page, "{{A}}", "{{A}}{{B}}");
  EXPECT_EQ(page, "[{{A}}{{B}}] [{{A}}{{B}}] {{B}}");
  // A later step does scan what an earlier one inserted, so the order of steps affects the result.
  substitute(page, "{{B}}", "b");
  EXPECT_EQ(page, "[{{A}}b] [{{A}}b] b");
}

// Arguments are script source already: the caller supplies the quotes around a string, and `null`
// stays bare.
TEST(GuardedCall, JoinsArgumentsWithCommaSpace) {
  EXPECT_EQ(guarded_call("wrenSetTexts", {"null", "\"x\""}),
            "if (window.wrenSetTexts) { window.wrenSetTexts(null, \"x\"); }");
}

}  // namespace
}  // namespace wren::pages

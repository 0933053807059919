/*
 * Checks that edits placed in UTF-16 units, as a page counts them, are applied to UTF-8 text and
 * answered as edits in bytes. A table covers single cases, a random run compares PageText with a
 * UTF-16 string edited the same way, and a last test applies byte edits to a plain string. GLib's
 * converters provide the independent reference.
 */
#include <gtest/gtest.h>
#include <glib.h>

#include <random>

#include "pages/page_text.hpp"

namespace wren::app {
namespace {

// The text must be valid UTF-8, since GLib gives no result for anything else. The size counts
// units, so U+1F600 adds two.
std::u16string utf16Of(const std::string& text) {
  glong units = 0;
  gunichar2* converted = g_utf8_to_utf16(text.data(), static_cast<glong>(text.size()), nullptr, &units, nullptr);
  std::u16string out(reinterpret_cast<const char16_t*>(converted), static_cast<size_t>(units));
  g_free(converted);
  return out;
}

std::string utf8Of(const std::u16string& text) {
  glong bytes = 0;
  gchar* converted = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text.data()), static_cast<glong>(text.size()),
                                     nullptr, &bytes, nullptr);
  std::string out(converted, static_cast<size_t>(bytes));
  g_free(converted);
  return out;
}

TEST(PageText, EditsByUtf16PlacesLandOnTheirBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<PageEdit> edits;
    // No value means that apply must refuse the edits.
    std::optional<std::string> result;
    // The same edits in bytes. For example, U+00E9 is one unit but two bytes and U+1F600 is two
    // units but four bytes, so unit place 3 after both is byte 6.
    std::vector<TextEdit> bytes;
  };
  const Case cases[] = {
      {"typed at the end", "ab", {{2, 0, "c"}}, "abc", {{2, 0, "c"}}},
      {"after two-byte and four-byte characters", "\u00e9\U0001F600x", {{3, 0, "y"}}, "\u00e9\U0001F600yx", {{6, 0, "y"}}},
      {"a character of two units removed", "a\U0001F600b", {{1, 2, ""}}, "ab", {{1, 4, ""}}},
      {"several, last in the text first", "one two", {{4, 3, "2"}, {0, 3, "1"}}, "1 2", {{4, 3, "2"}, {0, 3, "1"}}},
      {"inserted text of several units", "", {{0, 0, "\u00e9\U0001F600"}}, "\u00e9\U0001F600", {{0, 0, "\u00e9\U0001F600"}}},
      {"a place past the end", "ab", {{3, 0, "c"}}, std::nullopt, {}},
      {"a removal past the end", "ab", {{1, 2, ""}}, std::nullopt, {}},
      {"a place inside a character of two units", "a\U0001F600b", {{2, 0, "x"}}, std::nullopt, {}},
      {"a text that is no UTF-8", "a\xff", {{0, 0, "x"}}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageText text(c.text);
    auto applied = text.apply(c.edits);
    ASSERT_EQ(applied.has_value(), c.result.has_value());
    if (!c.result) continue;
    EXPECT_EQ(text.text(), *c.result);
    EXPECT_EQ(text.units(), utf16Of(*c.result).size());
    EXPECT_EQ(*applied, c.bytes);
  }
}

// Places are walked to from the last edit, the start or the end, in either direction: random
// typing over a mixed text must end where the same edits made in UTF-16 do, and the byte edits
// answered must rebuild it from the first text.
TEST(PageText, RandomEditsAgreeWithTheSameEditsInUtf16) {
  // The empty piece is last, so % 7 keeps it out of the starting text, while % 8 can pick it twice
  // and make a step a pure removal.
  const std::string pieces[] = {"a", "bc", "\n", "\u00e9", "\u4e2d", "\U0001F600", "\U0001F1E9\U0001F1EA", ""};
  std::mt19937 random(7);
  std::string start;
  for (int i = 0; i < 200; ++i) start += pieces[random() % 7];
  PageText text(start);
  std::u16string reference = utf16Of(start);
  std::string rebuilt = start;
  for (int step = 0; step < 2000; ++step) {
    // Places fall on whole characters, as the page's do.
    std::vector<size_t> boundaries{0};
    for (size_t at = 0; at < reference.size();) {
      // A unit from 0xD800 to 0xDBFF begins a surrogate pair, so the walk skips both of its units.
      at += (reference[at] >= 0xD800 && reference[at] < 0xDC00) ? 2 : 1;
      boundaries.push_back(at);
    }
    const size_t from = random() % boundaries.size();
    // Removes up to two characters, fewer at the end of the text.
    const size_t to = std::min(boundaries.size() - 1, from + random() % 3);
    const size_t offset = boundaries[from];
    const size_t length = boundaries[to] - offset;
    const std::string inserted = pieces[random() % 8] + pieces[random() % 8];
    auto applied = text.apply({{offset, length, inserted}});
    ASSERT_TRUE(applied) << "step " << step;
    reference.replace(offset, length, utf16Of(inserted));
    ASSERT_EQ(text.text(), utf8Of(reference)) << "step " << step;
    ASSERT_EQ(text.units(), reference.size());
    // Each step's byte places refer to the text left by the step before, so the edits are applied
    // step by step.
    ASSERT_TRUE(applyTextEdits(rebuilt, *applied));
  }
  EXPECT_EQ(rebuilt, text.text());
}

TEST(TextEdits, EditsThatDoNotFitLeaveTheTextAsItWas) {
  std::string text = "abcdef";
  // The first edit alone would fit and give XYZbcdef, eight bytes long, but place 9 is past its
  // end, so neither may take effect.
  EXPECT_FALSE(applyTextEdits(text, {{0, 1, "XYZ"}, {9, 0, "!"}}));
  EXPECT_FALSE(applyTextEdits(text, {{0, 1, "XYZ"}, {6, 3, ""}}));
  EXPECT_EQ(text, "abcdef");
  // Each edit sees the result of the one before: XYZbcdef, then XYZbcdef!, then three bytes
  // removed at 5 leave XYZbc!.
  EXPECT_TRUE(applyTextEdits(text, {{0, 1, "XYZ"}, {8, 0, "!"}, {5, 3, ""}}));
  EXPECT_EQ(text, "XYZbc!");
}

}  // namespace
}  // namespace wren::app

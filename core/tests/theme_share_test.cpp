/*
 * Checks the one-line text used to pass a theme on: the word dark or light followed by seventeen
 * colours. Built-ins are written, read and written again to show that the form is stable, and
 * hand-made strings probe what the reader tolerates and how it words a refusal. The string carries
 * no theme name, so the caller of the reader supplies one. The last test covers contrast warnings,
 * which are worked out from the tokens alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error.hpp"
#include "theme_engine.hpp"

namespace {

using wren::WrenError;
using namespace wren::theme;

// Returns the sentence of the refusal. Text that decodes after all fails the test here and yields
// an empty string.
std::string decode_error(std::string_view text) {
  try {
    theme_from_share_string(text, "Pasted");
  } catch (const WrenError& e) {
    EXPECT_TRUE(e.is<wren::GenericError>()) << e.display();
    return e.is<wren::GenericError>() ? e.as<wren::GenericError>().message : e.display();
  }
  ADD_FAILURE() << "decoded: " << text;
  return {};
}

std::string upper(std::string s) {
  // The inner cast is needed because std::toupper is undefined for negative values other than EOF,
  // and a plain char may be negative.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(ThemeShare, EveryBuiltinRoundTripsInCanonicalForm) {
  const std::string light =
      "light,#FFFFFF,#F5F5F7,#E8E8ED,#1D1D1F,#424245,#86868B,#007AFF,#005ECB,#D2D2D7,#E5E5EA,"
      "#FF3B30,#FF9500,#34C759,#FFFFFF,#F0F0F5,#007AFF,#007AFF33";
  EXPECT_EQ(theme_to_share_string(*builtin_theme("Light")), light);
  // The length adds up as 5 for the word, 16 times 8 for opaque colours with their commas, and 10
  // for the last one with alpha.
  EXPECT_EQ(light.size(), 143u);
  EXPECT_TRUE(theme_to_share_string(*builtin_theme("Dracula")).ends_with(",#F8F8F2,#44475A88"));

  for (const auto& name : ThemeEngine::available_themes()) {
    SCOPED_TRACE(name);
    ThemeTokens builtin = *builtin_theme(name);
    std::string share = theme_to_share_string(builtin);
    ThemeTokens decoded = theme_from_share_string(share, "Copy of " + name);
    ThemeTokens expected = builtin;
    expected.name = "Copy of " + name;
    // Writing turns hex digits into capitals, so just their case and the name differ after a round
    // trip. The Monaco theme is not in the string and is derived from the dark flag.
    for (auto field : SHARE_ORDER) expected.*field = upper(expected.*field);
    EXPECT_EQ(decoded, expected);
    EXPECT_EQ(theme_to_share_string(decoded), share);
  }
}

TEST(ThemeShare, ReaderAcceptsLooseSeparatorsCaseAndShorthand) {
  std::string text = "DARK\n";
  // These fourteen fill the fields up to editor_bg, in three spellings by turns; the three colours
  // added next make seventeen.
  for (int i = 0; i < 14; ++i) text += i % 3 == 0 ? "#102030\t" : i % 3 == 1 ? "102030,," : "#102030 \n ";
  text += "abc,\u00A0#AABBCCff , #AABBCC80,,";  // a no-break space separates too
  ThemeTokens tokens = theme_from_share_string(text, " keep  as given ");
  EXPECT_TRUE(tokens.is_dark);
  EXPECT_EQ(tokens.monaco_theme, "vs-dark");
  EXPECT_EQ(tokens.name, " keep  as given ");
  EXPECT_EQ(tokens.bg_primary, "#102030");
  // The shorthand abc widens to AABBCC, and an alpha of FF is left out, so this field and the next
  // come out equal.
  EXPECT_EQ(tokens.editor_line_highlight, "#AABBCC");
  EXPECT_EQ(tokens.editor_cursor, "#AABBCC");
  EXPECT_EQ(tokens.editor_selection, "#AABBCC80");
  EXPECT_EQ(canonical_colour({0xAA, 0xBB, 0xCC, 0xFF}), "#AABBCC");
  EXPECT_EQ(canonical_colour({0x01, 0x02, 0x03, 0x04}), "#01020304");
}

TEST(ThemeShare, ReaderRefusesWithSentencesInCheckOrder) {
  auto colours = [](int n, std::string_view third = "#123456") {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "," + std::string(i == 3 ? third : "#123456");
    return s;
  };
  const std::string starts = "A theme string starts with dark or light.";
  struct Case {
    std::string text;
    std::string message;
  };
  // Length is checked first, then the opening word, the count and at last the colours. Eighteen
  // colours with a bad third one therefore report the count, and the 1025 bytes of the last row
  // are refused before the word nonsense matters.
  const std::vector<Case> cases = {
      {"", starts},
      {" , ,\n", starts},
      {"solarized" + colours(17), starts},
      {"light" + colours(16), "A theme string has 17 colours after dark or light; this one has 16."},
      {"light" + colours(18, "bad"), "A theme string has 17 colours after dark or light; this one has 18."},
      {"light" + colours(17, "#12345"), "Colour 3 (Background Tertiary) isn't a hex colour: #12345."},
      {"light" + colours(17, "##fff"), "Colour 3 (Background Tertiary) isn't a hex colour: ##fff."},
      {"nonsense" + std::string(1017, ' '), "That's too long to be a theme string."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(decode_error(c.text), c.message);
  }
  // Exactly 1024 bytes is still read.
  std::string padded = "light" + colours(17);
  padded += std::string(1024 - padded.size(), ' ');
  ASSERT_EQ(padded.size(), 1024u);
  EXPECT_NO_THROW(theme_from_share_string(padded, "x"));
}

TEST(ThemeShare, NonHexValueTravelsOutButIsRefusedOnTheWayIn) {
  ThemeTokens tokens = *builtin_theme("Nord");
  tokens.accent = "blue";
  tokens.accent_hover = " #8fbcbb ";
  std::string share = theme_to_share_string(tokens);
  // The writer trims and capitalises a value it can read as a colour and passes other text through
  // unchanged.
  EXPECT_NE(share.find(",blue,#8FBCBB,"), std::string::npos);
  EXPECT_EQ(decode_error(share), "Colour 7 (Accent) isn't a hex colour: blue.");
}

TEST(ThemeContrast, WarnsBelowTheMinimumWithTheRatioCutToHundredths) {
  for (const auto& name : ThemeEngine::available_themes()) {
    EXPECT_TRUE(theme_contrast_warnings(*builtin_theme(name)).empty()) << name;
  }
  ThemeTokens tokens = *builtin_theme("Light");
  tokens.text_primary = "#777777";  // 4.478:1 on white
  // Both backgrounds are white in Light, so one text colour gives two warnings, and 4.478 is cut
  // to 4.47 without rounding.
  EXPECT_EQ(theme_contrast_warnings(tokens),
            (std::vector<std::string>{
                "Primary text on the background has a contrast of 4.47:1; 4.5:1 or more is easier to read.",
                "Primary text on the editor background has a contrast of 4.47:1; 4.5:1 or more is easier to read."}));
  tokens.text_primary = " #767676 ";  // 4.54:1
  EXPECT_TRUE(theme_contrast_warnings(tokens).empty());

  tokens.text_primary = "#ffffff";
  // A pair with an unreadable colour is left out of the check, so just the main background still
  // warns.
  tokens.editor_bg = "";
  EXPECT_EQ(theme_contrast_warnings(tokens),
            std::vector<std::string>{
                "Primary text on the background has a contrast of 1.00:1; 4.5:1 or more is easier to read."});
  tokens.text_primary = "white";
  EXPECT_TRUE(theme_contrast_warnings(tokens).empty());
}

}  // namespace

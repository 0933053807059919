#include "unicode.hpp"

#include <gtest/gtest.h>

namespace wren::unicode {
namespace {

TEST(Unicode, TrimUsesWhiteSpaceProperty) {
  EXPECT_EQ(trim(" \t\u00a0x y\u3000\r\n"), "x y");
  EXPECT_EQ(trim_end("  x \u2029"), "  x");
  EXPECT_EQ(trim_start("\u0085 x "), "x ");
  // Information separators are not White_Space; invalid bytes are kept.
  EXPECT_EQ(trim("\x1fx\x1f"), "\x1fx\x1f");
  EXPECT_EQ(trim(" \xff "), "\xff");
  EXPECT_EQ(trim(" \xe2\x80 "), "\xe2\x80");
  EXPECT_EQ(trim(""), "");
  EXPECT_TRUE(contains_white_space("a\u2003b"));
  EXPECT_FALSE(contains_white_space("a_b"));
}

TEST(Unicode, FullLowerCasingPerCharacter) {
  EXPECT_EQ(lower("ALPHA Beta"), "alpha beta");
  EXPECT_EQ(lower("\u0130"), "i\u0307");        // lengthens: 2 bytes become 3
  EXPECT_EQ(lower("\u039f\u0394\u039f\u03a3"), "\u03bf\u03b4\u03bf\u03c3");  // no final-sigma context
  EXPECT_EQ(lower("\u212a"), "k");              // Kelvin sign
  EXPECT_EQ(lower("\xff"), "\ufffd");
  EXPECT_EQ(lower("\U0001041c"), "\U00010444");  // Deseret, outside the BMP
}

TEST(Unicode, LowerWithMapPointsAtSourceCharacters) {
  auto lowered = lower_with_map("a\u0130b");
  EXPECT_EQ(lowered.text, "ai\u0307b");
  EXPECT_EQ(lowered.source_offset, (std::vector<uint32_t>{0, 1, 1, 1, 3, 4}));
  auto empty = lower_with_map("");
  EXPECT_EQ(empty.source_offset, (std::vector<uint32_t>{0}));
}

TEST(Unicode, WordCharactersAndPrefixes) {
  for (char32_t c : {U'a', U'Z', U'0', U'_', U'\u00e9', U'\u4e2d', U'\u0663', U'\u00b2'}) {
    EXPECT_TRUE(is_word_char(c)) << static_cast<uint32_t>(c);
  }
  for (char32_t c : {U' ', U'.', U'(', U'-', U'\u2014'}) {
    EXPECT_FALSE(is_word_char(c)) << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(first_chars("h\u00e9llo", 2), "h\u00e9");
  EXPECT_EQ(first_chars("ab", 5), "ab");
}

}  // namespace
}  // namespace wren::unicode

namespace wren::unicode {
namespace {

TEST(Unicode, AlphabeticAndByteCuts) {
  for (char32_t c : {U'a', U'Z', U'\u00aa', U'\u00e9', U'\u4e2d', U'\U0001D400'}) {
    EXPECT_TRUE(is_alphabetic(c)) << static_cast<uint32_t>(c);
  }
  for (char32_t c : {U'0', U'_', U' ', U'\u0663', U'\u20ac', U'\U0001F600'}) {
    EXPECT_FALSE(is_alphabetic(c)) << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(first_bytes_on_boundary("abc", 3), "abc");
  EXPECT_EQ(first_bytes_on_boundary("ab\u20ac", 4), "ab");
  EXPECT_EQ(first_bytes_on_boundary("ab\u20ac", 5), "ab\u20ac");
  EXPECT_EQ(first_bytes_on_boundary("\U0001F600x", 3), "");
  EXPECT_EQ(first_bytes_on_boundary("a\U0001F600", 5), "a\U0001F600");
}

}  // namespace
}  // namespace wren::unicode

namespace wren::unicode {
namespace {

// The finder searches ASCII queries in texts as they stand on the premise that only these two
// characters lower to ASCII bytes: checked here for every scalar value of this ICU.
TEST(LoweredFinder, OnlyTwoCharactersLowerToAscii) {
  std::vector<char32_t> lowering_to_ascii;
  std::string out;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    out.clear();
    append_lower(c, out);
    for (char byte : out) {
      if (static_cast<unsigned char>(byte) < 0x80) {
        lowering_to_ascii.push_back(c);
        break;
      }
    }
  }
  EXPECT_EQ(lowering_to_ascii, (std::vector<char32_t>{U'\u0130', U'\u212a'}));
}

TEST(LoweredFinder, AgreesWithLowerCasingTheText) {
  const char* texts[] = {"", "Alpha BETA gamma", "Stra\u00dfe caf\u00c9 na\u00efve", "\u0130stanbul",
                         "\u212aelvin", "x\u212a", "\xff\xfe" "AB", "ababababc", "\u039f\u0394\u039f\u03a3",
                         "tail-Q", "QQQ", "a\u0130b", "\U0001041c!"};
  const char* queries[] = {"", "a", "alpha beta", "gamma", "\u00e9", "caf\u00e9", "stra\u00dfe", "i", "i\u0307",
                           "\u0307s", "kel", "k", "xk", "\ufffdab", "abc", "babc", "\u03c3", "q", "qq",
                           "-q", "ai", "!", "zz", " ", "tail-q!"};
  for (const char* text : texts) {
    const std::string lowered = lower(text);
    for (const char* query : queries) {
      SCOPED_TRACE(std::string(text) + " / " + query);
      EXPECT_EQ(LoweredFinder(query).found_in(text), lowered.find(query) != std::string::npos);
    }
  }
}

// Long texts are tried many places at a time: a query at every offset, in either case, and
// texts that agree with it at both ends alone or differ only in bytes one bit away from a letter.
TEST(LoweredFinder, AgreesWithLowerCasingLongTexts) {
  const std::string filler(40, '.');
  const char* placed[] = {"NeedLe", "needle", "nxxxxe", "needl", "needlf", "[x", "{x", "@b", "`b"};
  const char* queries[] = {"needle", "{x", "`b", "@b", "e.", ".n"};
  for (const char* word : placed) {
    for (size_t at = 0; at <= filler.size(); ++at) {
      const std::string text = filler.substr(0, at) + word + filler.substr(at);
      const std::string lowered = lower(text);
      for (const char* query : queries) {
        SCOPED_TRACE(text + " / " + query);
        EXPECT_EQ(LoweredFinder(query).found_in(text), lowered.find(query) != std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace wren::unicode

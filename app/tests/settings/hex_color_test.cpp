// Hex texts to colours and back, as every themed view and the theme editor's colour wells use them.
#include <gtest/gtest.h>

#include "support/hex_color.hpp"

namespace wren::app {
namespace {

constexpr double k = 1.0 / 255.0;

TEST(ColorFromHex, ReadsTheTextByItsLengthNotByItsDigits) {
  struct Case {
    const char* text;
    Rgba colour;
  };
  const Case cases[] = {
      {"#1e1e2e", {30 * k, 30 * k, 46 * k, 1}},
      {"1e1e2e", {30 * k, 30 * k, 46 * k, 1}},
      {"##1e1e2e##", {30 * k, 30 * k, 46 * k, 1}},
      {"#44475a88", {0x44 * k, 0x47 * k, 0x5a * k, 0x88 * k}},
      // No shorthand: three digits are the number 0xfff.
      {"#fff", {0, 15 * k, 1, 1}},
      {"", {0, 0, 0, 1}},
      {"#", {0, 0, 0, 1}},
      {"zzzzzz", {0, 0, 0, 1}},
      // Eight characters of which none is a digit: transparent black.
      {"gggggggg", {0, 0, 0, 0}},
      // Seven and nine digits read as six from the low 24 bits.
      {"#1234567", {0x23 * k, 0x45 * k, 0x67 * k, 1}},
      {"#123456789", {0x45 * k, 0x67 * k, 0x89 * k, 1}},
      // A 0x prefix is read, and counted: "0x1e1e2e" has eight characters.
      {"0x1e2e", {0, 30 * k, 46 * k, 1}},
      {"0x1e1e2e", {0, 30 * k, 30 * k, 46 * k}},
      {"0XAbCdEf", {0, 0xab * k, 0xcd * k, 0xef * k}},
      // More than sixteen digits do not fit 64 bits: the number saturates.
      {"#123456789abcdef012", {1, 1, 1, 1}},
      // Digits up to the first other character; the count is of all the characters.
      {"#12ab zz", {0, 0x12 * k, 0xab * k, 1}},
      {"#1e#1e2e", {0, 0, 30 * k, 1}},
      // Leading blanks are skipped by the scan but counted: eight characters.
      {"  1e1e2e", {0, 30 * k, 30 * k, 0x2e * k}},
  };
  for (const Case& c : cases) {
    const Rgba got = colorFromHex(c.text);
    EXPECT_NEAR(got.red, c.colour.red, 1e-9) << c.text;
    EXPECT_NEAR(got.green, c.colour.green, 1e-9) << c.text;
    EXPECT_NEAR(got.blue, c.colour.blue, 1e-9) << c.text;
    EXPECT_NEAR(got.alpha, c.colour.alpha, 1e-9) << c.text;
  }
}

TEST(HexString, WritesUpperCaseDigitsAndOpacityOnlyBelowFull) {
  struct Case {
    Rgba colour;
    const char* text;
  };
  const Case cases[] = {
      {{30 * k, 30 * k, 46 * k, 1}, "#1E1E2E"},
      {{1, 1, 1, 0.5}, "#FFFFFF80"},
      {{0, 0, 0, 254.4 / 255}, "#000000FE"},
      {{0, 0, 0, 254.6 / 255}, "#000000"},
      {{0, 0, 0, 0}, "#00000000"},
      {{0, 0, 0, -0.2}, "#00000000"},
      // Wide-gamut components clamp.
      {{1.3, -0.1, 0.5, 1}, "#FF0080"},
      {{1, 1, 1, 1.4}, "#FFFFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(hexString(c.colour), c.text);
}

TEST(HexString, ReadsBackToTheSameEightBitComponents) {
  for (int v = 0; v <= 255; ++v) {
    const int other = 255 - v;
    const std::string opaque = hexString({v * k, other * k, (v ^ 0x5a) * k, 1});
    ASSERT_EQ(opaque.size(), 7u);
    EXPECT_EQ(hexString(colorFromHex(opaque)), opaque);
    if (v == 255) continue;
    const std::string translucent = hexString({other * k, v * k, v * k, v * k});
    ASSERT_EQ(translucent.size(), 9u) << v;
    EXPECT_EQ(hexString(colorFromHex(translucent)), translucent);
  }
  EXPECT_EQ(hexString(colorFromHex("#44475a88")), "#44475A88");
}

TEST(ColorFromHex, HashesAtEitherEndAlphaAndTheLow24Bits) {
  struct Case {
    const char* hex;
    Rgba colour;
  };
  const Case cases[] = {
      {"#ff8000", {1, 128 / 255.0, 0, 1}},
      {"ff8000#", {1, 128 / 255.0, 0, 1}},
      {"#0000ff80", {0, 0, 1, 128 / 255.0}},
      {"#fff", {0, 15 / 255.0, 1, 1}},           // a number: 0x000fff, not white
      {"#1ff8000", {1, 128 / 255.0, 0, 1}},      // seven digits: the low 24 bits
      {"#ABCDEF", {0xAB / 255.0, 0xCD / 255.0, 0xEF / 255.0, 1}},
      {"", {0, 0, 0, 1}},
      {"#zz", {0, 0, 0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(colorFromHex(c.hex), c.colour) << c.hex;
}

}  // namespace
}  // namespace wren::app

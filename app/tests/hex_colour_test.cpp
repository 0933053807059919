// Theme colours from hex strings: "#" at either end, eight digits with alpha, otherwise the low
// 24 bits opaque, no three-digit form.
#include <gtest/gtest.h>

#include "support/hex_colour.hpp"

namespace wren::app {
namespace {

TEST(HexColour, Table) {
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
  for (const auto& c : cases) EXPECT_EQ(colourFromHex(c.hex), c.colour) << c.hex;
}

}  // namespace
}  // namespace wren::app

/*
 * Strips one hash from each end of the text, gathers the leading hex digits into a number and lets
 * the length of the stripped text pick the layout.
 */
#include "support/hex_colour.hpp"

#include <cstdint>

namespace wren::app {

namespace {

// The leading hex digits as a number (at most 16 of them count), 0 when there are none.
uint64_t hexValue(std::string_view digits) {
  uint64_t value = 0;
  int taken = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    // Sixteen digits fill the 64 bits; one more would shift the first out.
    if (++taken > 16) break;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return value;
}

double channel(uint64_t value, int shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; }

}  // namespace

Rgba colourFromHex(std::string_view hex) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  // Just one hash goes from each end: "##fff" keeps its second, which stops the reading at once
  // and gives opaque black.
  if (!hex.empty() && hex.back() == '#') hex.remove_suffix(1);
  const uint64_t value = hexValue(hex);
  // The length counts bytes, digits or not: "12zz5678" takes this branch with the value 0x12,
  // which lands in alpha.
  if (hex.size() == 8) return {channel(value, 24), channel(value, 16), channel(value, 8), channel(value, 0)};
  return {channel(value, 16), channel(value, 8), channel(value, 0), 1.0};
}

}  // namespace wren::app

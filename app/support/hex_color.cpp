/*
 * Reads colours from hex text and writes them back. The lenient reader, colorFromHex, strips the
 * hashes, scans what digits it finds and lets the character count choose the layout, while
 * colorFromRgbaHex gives up at the first character that is not a digit. Both cut the number into
 * bytes with the same channel helper. On the way out, hexString rounds components to bytes, and
 * cssColour first reads its text through colorFromHex.
 */
#include "support/hex_color.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/core.h>

namespace wren::app {

namespace {

std::string_view withoutHashes(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  while (!text.empty() && text.back() == '#') text.remove_suffix(1);
  return text;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A scanner's hexadecimal read: leading blanks skipped, an optional 0x, digits up to the first
// other character; none gives 0 and a number too large for 64 bits saturates.
uint64_t scanHex(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const bool prefixed = i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
  // The prefix is skipped only when a digit follows it; "0xg" is read as the single digit 0.
  if (prefixed && hexDigit(text[i + 2]) >= 0) {
    i += 2;
  }
  uint64_t value = 0;
  for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) {
    // Above this bound the shift by four bits would push the top digit out. Sixteen F's still fit;
    // a seventeenth saturates.
    if (value > (std::numeric_limits<uint64_t>::max() >> 4)) return std::numeric_limits<uint64_t>::max();
    value = (value << 4) | static_cast<uint64_t>(hexDigit(text[i]));
  }
  return value;
}

// Characters as the user sees them counted: UTF-8 lead bytes, not bytes.
size_t codePointCount(std::string_view text) {
  size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "é", two bytes long,
  // counts once.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

double channel(uint32_t value, int shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; }

// Halves away from zero, then into a byte's range; a component that is not a number counts as 0.
long toByte(float component) {
  const float scaled = component * 255.0f;
  // Infinity gives 255; negative infinity and NaN fail the comparison and give 0. They are caught
  // here because lround has no defined result for them.
  if (!std::isfinite(scaled)) return scaled > 0 ? 255 : 0;
  return std::lround(scaled);
}

int clampByte(long value) { return static_cast<int>(value < 0 ? 0 : value > 255 ? 255 : value); }

}  // namespace

Rgba colorFromHex(std::string_view text) {
  const std::string_view digits = withoutHashes(text);
  const auto value = static_cast<uint32_t>(scanHex(digits));
  // The count covers all characters left, not only the digits read. "#44475a88" has eight, so its
  // alpha is 0x88 / 255, about 0.533; "#fff" has three and reads as 0x000fff: red 0, green 15 /
  // 255, blue 1.
  if (codePointCount(digits) == 8) {
    return Rgba{channel(value, 24), channel(value, 16), channel(value, 8), channel(value, 0)};
  }
  return Rgba{channel(value, 16), channel(value, 8), channel(value, 0), 1.0};
}

std::optional<Rgba> colorFromRgbaHex(std::string_view text) {
  // A lone first character leaves no digits to read.
  if (text.size() < 2) return std::nullopt;
  uint64_t value = 0;
  for (char c : text.substr(1)) {
    const int digit = hexDigit(c);
    if (digit < 0 || value > (std::numeric_limits<uint64_t>::max() >> 4)) return std::nullopt;
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  // Shorter numbers fill from the right: "#ff8800" is 0x00ff8800, so red is 0, green 1, blue 136 /
  // 255 and alpha 0.
  const auto low = static_cast<uint32_t>(value);
  return Rgba{channel(low, 24), channel(low, 16), channel(low, 8), channel(low, 0)};
}

std::string hexString(const Rgba& colour) {
  std::string text = fmt::format("#{:02X}{:02X}{:02X}", clampByte(toByte(static_cast<float>(colour.red))),
                                 clampByte(toByte(static_cast<float>(colour.green))),
                                 clampByte(toByte(static_cast<float>(colour.blue))));
  const long alpha = toByte(static_cast<float>(colour.alpha));
  // The test is on the rounded byte: an alpha of 0.999 becomes 255 and adds nothing, while 0.5
  // becomes 128 and adds "80".
  if (alpha > 254) return text;
  return text + fmt::format("{:02X}", alpha < 0 ? 0 : static_cast<int>(alpha));
}

std::string cssColour(std::string_view hex, double opacity) {
  const Rgba c = colorFromHex(hex);
  const auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  // "#44475a88" at opacity 0.5 gives "rgba(68,71,90,0.267)", the colour's own alpha of 0.533 being
  // halved.
  return fmt::format("rgba({},{},{},{:.3f})", channel(c.red), channel(c.green), channel(c.blue), c.alpha * opacity);
}

}  // namespace wren::app

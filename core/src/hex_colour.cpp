/*
 * Turns hex colour text into RGBA bytes through one shared digit reader; the strict entry reports
 * unreadable text as none, and the lenient one clears away whitespace and extra "#" marks first,
 * then falls back to grey.
 */
#include "hex_colour.hpp"

#include "unicode.hpp"

namespace wren::theme {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `digits` has its "#" already removed.
std::optional<Rgba> read_digits(std::string_view digits) {
  // Checked before any digits are combined, since hex_digit's -1 would otherwise be worked into a
  // channel value.
  for (char c : digits) {
    if (hex_digit(c) < 0) return std::nullopt;
  }
  auto pair = [&](size_t i) {
    return static_cast<uint8_t>(hex_digit(digits[i]) * 16 + hex_digit(digits[i + 1]));
  };
  // Repeats one digit as two: a is 10, and 10 * 17 = 170 = 0xaa.
  auto doubled = [&](size_t i) { return static_cast<uint8_t>(hex_digit(digits[i]) * 17); };
  switch (digits.size()) {
    case 3: return Rgba{doubled(0), doubled(1), doubled(2), 0xFF};
    case 6: return Rgba{pair(0), pair(2), pair(4), 0xFF};
    case 8: return Rgba{pair(0), pair(2), pair(4), pair(6)};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Rgba> parse_hex_rgba(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return read_digits(text);
}

}  // namespace wren::theme

namespace wren::highlight {

theme::Rgba parse_hex_colour(std::string_view text) {
  text = unicode::trim(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return theme::parse_hex_rgba(text).value_or(theme::Rgba{0x80, 0x80, 0x80, 0xFF});
}

}  // namespace wren::highlight

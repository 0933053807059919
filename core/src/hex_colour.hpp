// The two hex colour readers: a strict one for validating what users type, and a lenient one
// for drawing, where an unreadable colour must still give something to paint with.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace wren::theme {

struct Rgba {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0xFF;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// One optional leading "#", then exactly 3, 6 or 8 hex digits; anything else is none.
std::optional<Rgba> parse_hex_rgba(std::string_view text);

}  // namespace wren::theme

namespace wren::highlight {

// Trims, drops every leading "#", reads 3, 6 or 8 hex digits; anything else is opaque #808080.
theme::Rgba parse_hex_colour(std::string_view text);

}  // namespace wren::highlight

// The one rule by which a theme's hex texts become colours, and the rule the colour wells write
// colours back by. Themes arrive as CSS-like texts ("#1e1e2e", "#44475a88") from the core.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wren::app {

// sRGB components, each nominally 0…1.
struct Rgba {
  double red = 0, green = 0, blue = 0, alpha = 1;
  bool operator==(const Rgba&) const = default;
};

// Never fails. Any "#" at either end is dropped and the rest read as a hexadecimal number; eight
// characters read as red, green, blue and alpha, any other count as red, green and blue from the
// low 24 bits, opaque. There is deliberately no three-digit shorthand: "#fff" is not white.
Rgba colorFromHex(std::string_view text);

// The highlighter's colour rule, stricter than the theme's: the first character is dropped and
// the rest must read whole as a hexadecimal number, whose low 32 bits are red, green, blue and
// alpha; there is no six-digit form. Nothing when the rest is not a number.
std::optional<Rgba> colorFromRgbaHex(std::string_view text);

// "#RRGGBB" in upper case, with "AA" appended only when the rounded opacity is below 255.
std::string hexString(const Rgba& colour);

// The theme colour `hex` as a CSS "rgba(…)" value, its opacity scaled by `opacity`.
std::string cssColour(std::string_view hex, double opacity = 1);

}  // namespace wren::app

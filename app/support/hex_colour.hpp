// Theme colours arrive as hex strings and become drawing colours by one rule: a "#" at either end
// is dropped and the rest read as a hexadecimal number; eight characters read as red, green, blue
// and alpha, anything else gives red, green and blue from the low 24 bits, fully opaque.
#pragma once

#include <string_view>

namespace wren::app {

struct Rgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Text that is no hexadecimal number reads as 0: opaque black.
Rgba colourFromHex(std::string_view hex);

}  // namespace wren::app

// Straight antialiased lines blended into a premultiplied ARGB32 image, one line at a time (so
// translucent lines darken where they cross). Thousands of links a frame cost cairo's general
// stroker tens of milliseconds; stepping along each line's major axis costs a few.
#pragma once

#include <cstdint>

namespace wren::app {

struct PixelImage {
  uint32_t* pixels;
  int width;
  int height;
  int stride;  // in pixels
};

struct PremultipliedColour {
  double red, green, blue, alpha;  // each channel already multiplied by alpha
};

// Butt-capped line from (x0, y0) to (x1, y1), `width` pixels thick, source-over.
void blendLine(PixelImage& image, double x0, double y0, double x1, double y1, double width,
               const PremultipliedColour& colour);

}  // namespace wren::app

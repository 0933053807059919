#include "graph/line_raster.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wren::app {

namespace {

// The length of [a0, a1] inside [b0, b1].
double overlap(double a0, double a1, double b0, double b1) { return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)); }

// A premultiplied pixel's four channels times `scale` / 256, two channels per multiply.
uint32_t scaled(uint32_t pixel, uint32_t scale) {
  const uint32_t redBlue = ((pixel & 0x00FF00FFu) * scale >> 8) & 0x00FF00FFu;
  const uint32_t alphaGreen = ((pixel >> 8) & 0x00FF00FFu) * scale & 0xFF00FF00u;
  return redBlue | alphaGreen;
}

// Source-over of `source` at `cover` (0 to 256) onto `dst`.
uint32_t blendPixel(uint32_t dst, uint32_t source, uint32_t cover) {
  const uint32_t s = scaled(source, cover);
  return s + scaled(dst, 256 - (s >> 24));
}

// Walks the line along x (the caller swaps axes for a steep line); `at(major, minor)` gives the pixel.
template <class Pixel>
void walk(double x0, double y0, double x1, double y1, double width, int majorSize, int minorSize,
          const PremultipliedColour& colour, Pixel at) {
  const auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
  const uint32_t source = byte(colour.alpha) << 24 | byte(colour.red) << 16 | byte(colour.green) << 8 | byte(colour.blue);
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const double slope = x1 == x0 ? 0.0 : (y1 - y0) / (x1 - x0);
  // The vertical extent of a band `width` thick at this slope.
  const double half = width / 2.0 * std::sqrt(1.0 + slope * slope);
  const int first = std::max(0, static_cast<int>(std::floor(x0)));
  const int last = std::min(majorSize - 1, static_cast<int>(std::ceil(x1)) - 1);
  for (int x = first; x <= last; ++x) {
    const double along = overlap(x, x + 1.0, x0, x1);
    if (along <= 0) continue;
    const double centre = y0 + (x + 0.5 - x0) * slope;
    const double top = centre - half, bottom = centre + half;
    const int rowFirst = std::max(0, static_cast<int>(std::floor(top)));
    const int rowLast = std::min(minorSize - 1, static_cast<int>(std::ceil(bottom)) - 1);
    for (int y = rowFirst; y <= rowLast; ++y) {
      const auto cover = static_cast<uint32_t>(std::min(1.0, overlap(y, y + 1.0, top, bottom) * along) * 256.0 + 0.5);
      if (cover > 0) {
        uint32_t& pixel = at(x, y);
        pixel = blendPixel(pixel, source, cover);
      }
    }
  }
}

}  // namespace

void blendLine(PixelImage& image, double x0, double y0, double x1, double y1, double width,
               const PremultipliedColour& colour) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  if (std::abs(x1 - x0) >= std::abs(y1 - y0)) {
    walk(x0, y0, x1, y1, width, image.width, image.height, colour,
         [&](int x, int y) -> uint32_t& { return image.pixels[y * image.stride + x]; });
  } else {
    walk(y0, x0, y1, x1, width, image.height, image.width, colour,
         [&](int y, int x) -> uint32_t& { return image.pixels[y * image.stride + x]; });
  }
}

}  // namespace wren::app

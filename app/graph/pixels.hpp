// Premultiplied ARGB32 pixels in memory (cairo's image format) and source-over of one pixel onto
// another, rounded exactly as cairo's image backend rounds it, so a frame composed here matches
// the same frame composed by cairo bit for bit.
#pragma once

#include <cstdint>

namespace wren::app {

struct PixelImage {
  uint32_t* pixels;
  int width;
  int height;
  int stride;  // in pixels
};

namespace pixels_detail {

// x × a / 255 for each of the four channels of x, rounded to nearest.
inline uint32_t scaleChannels(uint32_t x, uint32_t a) {
  uint32_t redBlue = (x & 0x00FF00FF) * a + 0x00800080;
  redBlue = ((redBlue + ((redBlue >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  uint32_t alphaGreen = ((x >> 8) & 0x00FF00FF) * a + 0x00800080;
  alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00FF00FF)) & 0xFF00FF00;
  return redBlue | alphaGreen;
}

// x + y for each channel, saturating at 255.
inline uint32_t addChannels(uint32_t x, uint32_t y) {
  uint32_t redBlue = (x & 0x00FF00FF) + (y & 0x00FF00FF);
  redBlue |= 0x01000100 - ((redBlue >> 8) & 0x00010001);
  uint32_t alphaGreen = ((x >> 8) & 0x00FF00FF) + ((y >> 8) & 0x00FF00FF);
  alphaGreen |= 0x01000100 - ((alphaGreen >> 8) & 0x00010001);
  return (redBlue & 0x00FF00FF) | ((alphaGreen & 0x00FF00FF) << 8);
}

}  // namespace pixels_detail

// `source` over `destination`.
inline uint32_t sourceOver(uint32_t source, uint32_t destination) {
  const uint32_t alpha = source >> 24;
  if (alpha == 0xFF) return source;
  if (source == 0) return destination;
  return pixels_detail::addChannels(pixels_detail::scaleChannels(destination, 0xFF - alpha), source);
}

}  // namespace wren::app

// The pixels of a frame that opaque pixels already cover, row by row, as sorted runs. Whatever
// lies under such a pixel cannot show, so the painter leaves it undrawn.
#pragma once

#include <cstdint>
#include <vector>

namespace wren::app {

struct PixelRun {
  int begin;
  int end;  // past the last pixel
};

class FrameCover {
 public:
  // An empty cover of `width` × `height` pixels.
  void reset(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  // Covers [begin, end) of `row` (clipped to the frame).
  void cover(int row, int begin, int end);
  // The parts of [begin, end) of `row` not yet covered (clipped to the frame), appended to `out`.
  void appendVisible(int row, int begin, int end, std::vector<PixelRun>& out) const;
  // `row`'s coverage as bytes: mask[x] = 1 where covered, for x in [0, width).
  void writeMask(int row, uint8_t* mask) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::vector<PixelRun>> rows_;  // disjoint, not touching, in order
};

}  // namespace wren::app

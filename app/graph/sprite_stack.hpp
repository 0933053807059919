// Small premultiplied images (a node, a chip) laid on a frame at whole pixels, topmost first, and
// drawn back to front with source-over. Each is drawn only where no opaque pixel of one above it
// falls: such a pixel replaces whatever was under it, so the frame comes out exactly as if every
// image were drawn whole. On a crowded graph the chips hide most of what lies beneath them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/frame_cover.hpp"
#include "graph/pixels.hpp"

namespace wren::app {

// An image with, per row, its widest run of opaque pixels (empty when the row has none).
struct Sprite {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // in pixels
  std::vector<PixelRun> opaque;
};

// The widest run of fully opaque pixels of each of the image's rows.
std::vector<PixelRun> opaqueRuns(const uint32_t* pixels, int width, int height, int stride);

class SpriteStack {
 public:
  // An empty stack on a frame of `width` × `height` pixels.
  void reset(int width, int height);
  // Lays `sprite` (which must outlive the drawing) with its top-left pixel at (x, y), under every
  // sprite pushed before it.
  void push(const Sprite& sprite, int x, int y);
  // Draws the sprites onto `frame` (of the stack's size), the last pushed first.
  void drawOnto(const PixelImage& frame) const;
  // The same for the frame's rows [firstRow, endRow) only; rows apart may be drawn at once.
  void drawRowsOnto(const PixelImage& frame, int firstRow, int endRow) const;
  // What the sprites' opaque pixels cover: what is drawn under them there cannot show.
  const FrameCover& cover() const { return cover_; }

 private:
  // The part of a frame row that a sprite's row shows on.
  struct Span {
    const Sprite* sprite;
    int x;          // frame column of the sprite's first
    int spriteRow;
    PixelRun run;   // frame columns
  };

  FrameCover cover_;
  std::vector<std::vector<Span>> rows_;  // per frame row, in the order the sprites were pushed
  std::vector<PixelRun> visible_;
};

}  // namespace wren::app

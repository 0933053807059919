/*
 * Works out which stretches of each frame row a sprite may show on, then draws just those. A push
 * asks the cover what is still open, records that as spans, and only then adds the sprite's own
 * opaque run; the other way round, a sprite would hide itself. Drawing walks the spans of a row
 * backwards, so each blend reads what the lower sprites left there. Call reset before the first
 * push, as it sizes both the cover and the rows.
 */
#include "graph/sprite_stack.hpp"

#include <algorithm>

namespace wren::app {

std::vector<PixelRun> opaqueRuns(const uint32_t* pixels, int width, int height, int stride) {
  std::vector<PixelRun> runs(static_cast<size_t>(std::max(height, 0)), PixelRun{0, 0});
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
    PixelRun& widest = runs[static_cast<size_t>(y)];
    for (int x = 0; x < width;) {
      if (row[x] >> 24 != 0xFF) {
        ++x;
        continue;
      }
      const int begin = x;
      while (x < width && row[x] >> 24 == 0xFF) ++x;
      // The end is exclusive and the first of two equally wide runs wins: opaque pixels in columns
      // 1–2 and 5–8 give {5, 9}.
      if (x - begin > widest.end - widest.begin) widest = {begin, x};
    }
  }
  return runs;
}

void SpriteStack::reset(int width, int height) {
  cover_.reset(width, height);
  // Clearing row by row keeps the memory each row has already grown for the next frame.
  for (auto& row : rows_) row.clear();
  rows_.resize(static_cast<size_t>(std::max(height, 0)));
}

void SpriteStack::push(const Sprite& sprite, int x, int y) {
  // Rows outside the frame are cut off here: with y = -3 the loop starts at frame row 0, which is
  // the sprite's row 3.
  const int top = std::max(y, 0), bottom = std::min(y + sprite.height, cover_.height());
  for (int row = top; row < bottom; ++row) {
    visible_.clear();
    cover_.appendVisible(row, x, x + sprite.width, visible_);
    // A row hidden whole is covered already wherever this one is opaque.
    if (visible_.empty()) continue;
    const int spriteRow = row - y;
    for (const PixelRun& run : visible_) rows_[static_cast<size_t>(row)].push_back({&sprite, x, spriteRow, run});
    const PixelRun& opaque = sprite.opaque[static_cast<size_t>(spriteRow)];
    // Only the widest run is added. Opaque pixels outside it do not hide what lies below; they
    // replace it when drawn, since sourceOver returns an opaque source unchanged.
    if (opaque.begin < opaque.end) cover_.cover(row, x + opaque.begin, x + opaque.end);
  }
}

void SpriteStack::drawOnto(const PixelImage& frame) const { drawRowsOnto(frame, 0, cover_.height()); }

void SpriteStack::drawRowsOnto(const PixelImage& frame, int firstRow, int endRow) const {
  firstRow = std::max(firstRow, 0);
  endRow = std::min(endRow, static_cast<int>(rows_.size()));
  for (int row = firstRow; row < endRow; ++row) {
    uint32_t* destination = frame.pixels + static_cast<size_t>(row) * frame.stride;
    // A pixel sees the sprites over it in the order they were pushed, backwards.
    const auto& spans = rows_[static_cast<size_t>(row)];
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
      const Sprite& sprite = *span->sprite;
      const size_t spriteRow = static_cast<size_t>(span->spriteRow);
      const uint32_t* source = sprite.pixels + spriteRow * sprite.stride;
      const int shift = span->x;  // frame column of the sprite's first
      // Opaque pixels replace what is under them: copied, not blended.
      const PixelRun& opaque = sprite.opaque[spriteRow];
      const PixelRun& run = span->run;
      // The clamps keep run.begin <= copyFrom <= copyTo <= run.end. With opaque {2, 8}, shift 10
      // and run {15, 30}, they give 15 and 18: columns 15–17 are copied and 18–29 blended. If the
      // opaque run misses the visible one, both are equal and every pixel is blended.
      const int copyFrom = std::clamp(opaque.begin + shift, run.begin, run.end);
      const int copyTo = std::clamp(opaque.end + shift, copyFrom, run.end);
      for (int x = run.begin; x < copyFrom; ++x) destination[x] = sourceOver(source[x - shift], destination[x]);
      std::copy(source + (copyFrom - shift), source + (copyTo - shift), destination + copyFrom);
      for (int x = copyTo; x < run.end; ++x) destination[x] = sourceOver(source[x - shift], destination[x]);
    }
  }
}

}  // namespace wren::app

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
      if (x - begin > widest.end - widest.begin) widest = {begin, x};
    }
  }
  return runs;
}

void SpriteStack::reset(int width, int height) {
  cover_.reset(width, height);
  laid_.clear();
  spans_.clear();
}

void SpriteStack::push(const Sprite& sprite, int x, int y) {
  const size_t firstSpan = spans_.size();
  const int top = std::max(y, 0), bottom = std::min(y + sprite.height, cover_.height());
  for (int row = top; row < bottom; ++row) {
    visible_.clear();
    cover_.appendVisible(row, x, x + sprite.width, visible_);
    // A row hidden whole is covered already wherever this one is opaque.
    if (visible_.empty()) continue;
    for (const PixelRun& run : visible_) spans_.push_back({row, run});
    const PixelRun& opaque = sprite.opaque[static_cast<size_t>(row - y)];
    if (opaque.begin < opaque.end) cover_.cover(row, x + opaque.begin, x + opaque.end);
  }
  laid_.push_back({&sprite, x, y, firstSpan, spans_.size()});
}

void SpriteStack::drawOnto(const PixelImage& frame) const { drawRowsOnto(frame, 0, cover_.height()); }

void SpriteStack::drawRowsOnto(const PixelImage& frame, int firstRow, int endRow) const {
  for (auto laid = laid_.rbegin(); laid != laid_.rend(); ++laid) {
    const Sprite& sprite = *laid->sprite;
    if (laid->y >= endRow || laid->y + sprite.height <= firstRow) continue;
    // A sprite's spans go down its rows.
    for (size_t i = laid->firstSpan; i < laid->endSpan; ++i) {
      const Span& span = spans_[i];
      if (span.row < firstRow) continue;
      if (span.row >= endRow) break;
      const size_t spriteRow = static_cast<size_t>(span.row - laid->y);
      const uint32_t* source = sprite.pixels + spriteRow * sprite.stride;
      uint32_t* destination = frame.pixels + static_cast<size_t>(span.row) * frame.stride;
      const int shift = laid->x;  // frame column of the sprite's first
      // Opaque pixels replace what is under them: copied, not blended.
      const PixelRun& opaque = sprite.opaque[spriteRow];
      const int copyFrom = std::clamp(opaque.begin + shift, span.run.begin, span.run.end);
      const int copyTo = std::clamp(opaque.end + shift, copyFrom, span.run.end);
      for (int x = span.run.begin; x < copyFrom; ++x) destination[x] = sourceOver(source[x - shift], destination[x]);
      std::copy(source + (copyFrom - shift), source + (copyTo - shift), destination + copyFrom);
      for (int x = copyTo; x < span.run.end; ++x) destination[x] = sourceOver(source[x - shift], destination[x]);
    }
  }
}

}  // namespace wren::app

/*
 * Keeps, for each pixel row, a sorted list of half-open runs that neither overlap nor touch. reset
 * sizes the frame, cover merges new runs in, and appendVisible and writeMask read the result; the
 * binary searches in cover and appendVisible rely on that ordering.
 */
#include "graph/frame_cover.hpp"

#include <algorithm>
#include <cstring>

namespace wren::app {

void FrameCover::reset(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // Clearing the rows rather than replacing them lets their storage be reused for the next frame.
  for (auto& row : rows_) row.clear();
  rows_.resize(static_cast<size_t>(height_));
}

void FrameCover::cover(int row, int begin, int end) {
  begin = std::max(begin, 0);
  end = std::min(end, width_);
  if (row < 0 || row >= height_ || begin >= end) return;
  auto& runs = rows_[static_cast<size_t>(row)];
  // The runs that meet or touch [begin, end) merge with it into one.
  auto first = std::lower_bound(runs.begin(), runs.end(), begin, [](const PixelRun& r, int x) { return r.end < x; });
  // With runs [2,5) and [8,10), covering [5,8) starts at the first, since its end equals begin,
  // and grows to [2,10).
  auto last = first;
  while (last != runs.end() && last->begin <= end) {
    begin = std::min(begin, last->begin);
    end = std::max(end, last->end);
    ++last;
  }
  if (first == last) {
    runs.insert(first, {begin, end});
  } else {
    *first = {begin, end};
    // The merged run sits in the first slot; the others it swallowed must go, or runs would
    // overlap.
    runs.erase(first + 1, last);
  }
}

void FrameCover::appendVisible(int row, int begin, int end, std::vector<PixelRun>& out) const {
  begin = std::max(begin, 0);
  end = std::min(end, width_);
  if (row < 0 || row >= height_ || begin >= end) return;
  const auto& runs = rows_[static_cast<size_t>(row)];
  auto run = std::lower_bound(runs.begin(), runs.end(), begin, [](const PixelRun& r, int x) { return r.end <= x; });
  // With [2,5) covered, a request for [0,10) yields [0,2) here and [5,10) after the loop.
  for (; run != runs.end() && run->begin < end && begin < end; ++run) {
    if (run->begin > begin) out.push_back({begin, run->begin});
    begin = std::max(begin, run->end);
  }
  if (begin < end) out.push_back({begin, end});
}

void FrameCover::writeMask(int row, uint8_t* mask) const {
  // Zeroed before the row check, so a row outside the frame gives an empty mask; `mask` must hold
  // width() bytes.
  std::memset(mask, 0, static_cast<size_t>(width_));
  if (row < 0 || row >= height_) return;
  for (const auto& run : rows_[static_cast<size_t>(row)]) {
    std::memset(mask + run.begin, 1, static_cast<size_t>(run.end - run.begin));
  }
}

}  // namespace wren::app

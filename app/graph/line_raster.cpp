#include "graph/line_raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace wren::app {

namespace {

constexpr int kBandRows = 32;
// Pixels kept around a band, so a thin line's four pixels of a column need no clipping.
constexpr int kGuard = 4;

// floor for values well inside int's range (the callers have clipped them to the image).
int floorToInt(double v) {
  const int i = static_cast<int>(v);
  return i - (v < i ? 1 : 0);
}

// The extent across the major axis of a band `width` thick with this slope.
double halfBand(double width, double slope) { return width / 2.0 * std::sqrt(1.0 + slope * slope); }

using Floats4 = float __attribute__((vector_size(16)));

// Whether the four marks from `mark` on all say hidden (each mark is 0 or 1).
bool fourInARowHidden(const uint8_t* mark) {
  uint32_t four;
  std::memcpy(&four, mark, sizeof four);
  return four == 0x01010101u;
}

// Walks the line along its major axis (x here; a steep line has its axes swapped) over the
// columns [majorFirst, majorEnd) and the rows its band reaches in [minorFirst, minorEnd), and
// multiplies the light of every pixel in the band by (1 − alpha × the pixel's share of it).
// `at(x, row)` is pixel (x, row)'s index into `light` and `hidden`; the pixels of one column lie
// `rowStep` apart, and at least kGuard pixels beyond either end of the rows may be written (they
// are thrown away). A pixel marked in `hidden` need not be drawn: where all four pixels a thin
// band touches in a column are (`fourHidden(x, topRow)`), that column is skipped, and only the
// columns `eachShown(first, last, visit)` visits (those of [first, last] not hidden whole, in
// order) are walked at all, so the cost follows what can show rather than the line's length.
template <class Line, class Index, class FourHidden, class EachShown>
void walk(const Line& line, int majorFirst, int majorEnd, int minorFirst, int minorEnd, int rowStep, Index at,
          float* light, const uint8_t* hidden, FourHidden fourHidden, EachShown eachShown) {
  const double x0 = line.x0, y0 = line.y0, x1 = line.x1, slope = line.slope, half = line.half;
  double from = std::max(x0, majorFirst - 1.0), to = std::min(x1, majorEnd + 1.0);
  if (slope != 0) {
    // Only the columns where the band can reach the rows asked for.
    const double a = x0 + (minorFirst - half - 1 - y0) * line.inverseSlope;
    const double b = x0 + (minorEnd + half + 1 - y0) * line.inverseSlope;
    from = std::max(from, std::min(a, b) - 1);
    to = std::min(to, std::max(a, b) + 1);
  }
  if (!(from < to)) return;
  const int first = std::max(majorFirst, floorToInt(from));
  const int last = std::min(majorEnd - 1, static_cast<int>(std::ceil(to)) - 1);
  // A band that only grazes the guard past the last column has nothing to draw, and `shown`
  // knows no column there.
  if (first > last) return;
  const float alpha = static_cast<float>(line.alpha);
  const Floats4 offsets{0, 1, 2, 3};
  // Multiplies the light of the four pixels from `topRow` on, of a band [top, top + thickness)
  // measured from that row, at `share` of the line's opacity.
  const auto fourRows = [&](int x, int topRow, float top, float thickness, float share) __attribute__((always_inline)) {
    const Floats4 rowBottom = offsets + 1;
    const Floats4 upper = offsets > top ? offsets : top;
    const Floats4 lower = rowBottom < top + thickness ? rowBottom : top + thickness;
    Floats4 cover = lower - upper;
    cover = cover > 0 ? cover : 0;
    if (fourHidden(x, topRow)) return;
    const ptrdiff_t index = at(x, topRow);
    const Floats4 passed = 1 - share * cover;
    float* pixel = light + index;
    if (rowStep == 1) {
      Floats4 light;
      std::memcpy(&light, pixel, sizeof light);
      light *= passed;
      std::memcpy(pixel, &light, sizeof light);
    } else {
      for (int k = 0; k < 4; ++k) pixel[k * rowStep] *= passed[k];
    }
  };
  // A band under three pixels across touches at most four pixels of a column: they are done
  // together, without a branch that depends on where the band falls. The columns the line
  // crosses whole follow its top edge step by step; only its two end columns are partly covered.
  if (2 * half <= 3) {
    const float thickness = static_cast<float>(2 * half);
    const int wholeFirst = std::max(first, static_cast<int>(std::ceil(x0)));
    const int wholeLast = std::min(last, floorToInt(x1) - 1);
    const auto topAt = [&](int x) { return y0 + (x + 0.5 - x0) * slope - half; };
    eachShown(wholeFirst, wholeLast, [&](int x) {
      const double top = topAt(x);
      const int topRow = floorToInt(top);
      if (topRow >= minorFirst - 3 && topRow < minorEnd) fourRows(x, topRow, static_cast<float>(top - topRow), thickness, alpha);
    });
    const auto endColumn = [&](int x) {
      if (x >= wholeFirst && x <= wholeLast) return;
      const double along = std::min(x + 1.0, x1) - std::max(static_cast<double>(x), x0);
      const double end = topAt(x);
      const int topRow = floorToInt(end);
      if (along > 0 && topRow >= minorFirst - 3 && topRow < minorEnd) {
        fourRows(x, topRow, static_cast<float>(end - topRow), thickness, alpha * static_cast<float>(along));
      }
    };
    eachShown(first, first, endColumn);
    if (last != first) eachShown(last, last, endColumn);
    return;
  }
  eachShown(first, last, [&](int x) {
    const double along = std::min(x + 1.0, x1) - std::max(static_cast<double>(x), x0);
    if (along <= 0) return;
    const double centre = y0 + (x + 0.5 - x0) * slope;
    const double top = centre - half, bottom = centre + half;
    if (!(bottom > minorFirst && top < minorEnd)) return;
    const int topRow = floorToInt(top);
    const float share = alpha * static_cast<float>(std::min(along, 1.0));
    // Row by row: the part of [row, row + 1) inside [top, bottom).
    const float topInRow = static_cast<float>(top - topRow), bottomInRow = static_cast<float>(bottom - topRow);
    const int kFirst = std::max(0, minorFirst - topRow);
    const int kEnd = std::min(floorToInt(bottom) - topRow + 1, minorEnd - topRow);
    for (int k = kFirst; k < kEnd; ++k) {
      const float cover = std::max(0.0f, std::min(k + 1.0f, bottomInRow) - std::max(static_cast<float>(k), topInRow));
      const ptrdiff_t index = at(x, topRow + k);
      if (!hidden[index]) light[index] *= 1 - share * cover;
    }
  });
}

uint32_t channelByte(double value) { return static_cast<uint32_t>(std::clamp(value, 0.0, 1.0) * 255.0 + 0.5); }

}  // namespace

void LineLayer::reset(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  lines_.clear();
}

void LineLayer::addLine(double x0, double y0, double x1, double y1, double width, double alpha) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  if (!(width > 0) || !(alpha > 0) || width_ == 0 || height_ == 0) return;
  // A band no wider than it is thick reaches this far above and below the line's ends.
  const double reach = width * 0.75 + 1;
  const double top = std::min(y0, y1) - reach, bottom = std::max(y0, y1) + reach;
  if (bottom < 0 || top >= height_ || std::max(x0, x1) + reach < 0 || std::min(x0, x1) - reach >= width_) return;
  const int firstBand = static_cast<int>(std::max(top, 0.0)) / kBandRows;
  const int lastBand = static_cast<int>(std::min(bottom, height_ - 1.0)) / kBandRows;
  const bool steep = std::abs(x1 - x0) < std::abs(y1 - y0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const double slope = x1 == x0 ? 0.0 : (y1 - y0) / (x1 - x0);
  lines_.push_back({x0, y0, x1, y1, slope, slope == 0 ? 0.0 : 1.0 / slope, halfBand(width, slope), std::min(alpha, 1.0),
                    steep, firstBand, lastBand});
}

bool LineLayer::reachesShown(const Line& line, int band) const {
  // The columns the line's band can touch in the band's rows and their guard, with a margin.
  const double firstRow = band * kBandRows - kGuard, endRow = (band + 1) * kBandRows + kGuard;
  double from = 0, to = 0;
  if (!line.steep) {
    from = line.x0;
    to = line.x1;
    if (line.slope != 0) {
      const double a = line.x0 + (firstRow - line.half - 1 - line.y0) * line.inverseSlope;
      const double b = line.x0 + (endRow + line.half + 1 - line.y0) * line.inverseSlope;
      from = std::max(from, std::min(a, b));
      to = std::min(to, std::max(a, b));
    }
    from -= 2;
    to += 2;
  } else {
    const double majorFrom = std::max(line.x0, firstRow), majorTo = std::min(line.x1, endRow);
    if (majorFrom > majorTo) return false;
    const double a = line.y0 + (majorFrom - line.x0) * line.slope, b = line.y0 + (majorTo - line.x0) * line.slope;
    from = std::min(a, b) - line.half - 2;
    to = std::max(a, b) + line.half + 2;
  }
  if (!(from <= to)) return false;
  const auto column = [&](double x) { return static_cast<size_t>(std::clamp(x, 0.0, static_cast<double>(width_))); };
  const std::vector<int>& shownBefore = shownBefore_[static_cast<size_t>(band)];
  return shownBefore[column(std::ceil(to) + 1)] != shownBefore[column(std::floor(from))];
}

void LineLayer::sortIntoBands(const FrameCover* hidden) {
  const size_t bandCount = static_cast<size_t>((height_ + kBandRows - 1) / kBandRows);
  visibleRows_.resize(static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    auto& visible = visibleRows_[static_cast<size_t>(y)];
    visible.clear();
    if (hidden) {
      hidden->appendVisible(y, 0, width_, visible);
    } else {
      visible.push_back({0, width_});
    }
  }
  // Per band, how many columns before each have a pixel left to draw.
  shownBefore_.resize(bandCount);
  std::vector<int> opened(static_cast<size_t>(width_) + 1);
  for (size_t band = 0; band < bandCount; ++band) {
    std::fill(opened.begin(), opened.end(), 0);
    const int firstRow = static_cast<int>(band) * kBandRows, endRow = std::min(height_, firstRow + kBandRows);
    for (int y = firstRow; y < endRow; ++y) {
      for (const PixelRun& run : visibleRows_[static_cast<size_t>(y)]) {
        ++opened[static_cast<size_t>(run.begin)];
        --opened[static_cast<size_t>(run.end)];
      }
    }
    auto& shownBefore = shownBefore_[band];
    shownBefore.assign(static_cast<size_t>(width_) + 1, 0);
    int open = 0;
    for (size_t x = 0; x < static_cast<size_t>(width_); ++x) {
      open += opened[x];
      shownBefore[x + 1] = shownBefore[x] + (open > 0);
    }
  }
  // Line by line, so each line's numbers are read while at hand: only the bands where it can show.
  bands_.resize(bandCount);
  for (auto& band : bands_) band.clear();
  for (size_t index = 0; index < lines_.size(); ++index) {
    const Line& line = lines_[index];
    for (int band = line.firstBand; band <= line.lastBand; ++band) {
      // A band hidden whole takes no line.
      if (shownBefore_[static_cast<size_t>(band)].back() == 0) continue;
      if (reachesShown(line, band)) bands_[static_cast<size_t>(band)].push_back(static_cast<int>(index));
    }
  }
}

void LineLayer::drawBand(const Line& line, int firstRow, int endRow, Scratch& scratch) const {
  const ptrdiff_t stride = width_ + 2 * kGuard;
  const auto index = [=](int x, int y) { return (y - firstRow + kGuard) * stride + x + kGuard; };
  float* light = scratch.light.data();
  const uint8_t* hidden = scratch.hidden.data();
  const std::vector<PixelRun>& shownColumns = scratch.shownColumns;
  if (!line.steep) {
    const uint64_t* columnHidden = scratch.columnHidden.data();
    // Four rows of a column, read from the column's bits.
    const auto fourHidden = [=](int x, int topRow) {
      return (columnHidden[x + kGuard] >> (topRow - firstRow + kGuard) & 0xF) == 0xF;
    };
    const auto eachShownColumn = [&](int first, int last, auto visit) {
      auto run = std::upper_bound(shownColumns.begin(), shownColumns.end(), first,
                                  [](int x, const PixelRun& r) { return x < r.end; });
      for (; run != shownColumns.end() && run->begin <= last; ++run) {
        const int end = std::min(run->end - 1, last);
        for (int x = std::max(run->begin, first); x <= end; ++x) visit(x);
      }
    };
    walk(line, 0, width_, firstRow, endRow, static_cast<int>(stride), index, light, hidden, fourHidden,
         eachShownColumn);
    return;
  }
  const uint8_t* rows = scratch.rowShown.data();
  const auto fourHidden = [=](int y, int x) { return fourInARowHidden(hidden + index(x, y)); };
  const auto eachShownRow = [=](int first, int last, auto visit) {
    for (int y = first; y <= last; ++y) {
      if (rows[y - firstRow]) visit(y);
    }
  };
  walk(line, firstRow, endRow, 0, width_, 1, [=](int y, int x) { return index(x, y); }, light, hidden, fourHidden,
       eachShownRow);
}

void LineLayer::markShown(int firstRow, int endRow, Scratch& scratch) const {
  const int stride = width_ + 2 * kGuard;
  const size_t bandPixels = static_cast<size_t>(kBandRows + 2 * kGuard) * stride;
  // The guard pixels around the band's rows and columns are thrown away: nothing to draw there.
  scratch.hidden.assign(bandPixels, 1);
  // Which columns and rows of the band have a pixel left to draw, and the marks by column: a
  // bit per row of the band and its guard, hidden until shown.
  static_assert(kBandRows + 2 * kGuard <= 64);
  scratch.rowShown.assign(kBandRows, 0);
  scratch.columnHidden.assign(static_cast<size_t>(stride), ~uint64_t{0});
  uint64_t* columnHidden = scratch.columnHidden.data() + kGuard;
  for (int y = firstRow; y < endRow; ++y) {
    const int k = y - firstRow + kGuard;
    uint8_t* mask = scratch.hidden.data() + static_cast<size_t>(k) * stride + kGuard;
    const std::vector<PixelRun>& visible = visibleRows_[static_cast<size_t>(y)];
    for (const PixelRun& run : visible) {
      const size_t length = static_cast<size_t>(run.end - run.begin);
      std::memset(mask + run.begin, 0, length);
      for (int x = run.begin; x < run.end; ++x) columnHidden[x] &= ~(uint64_t{1} << k);
    }
    scratch.rowShown[static_cast<size_t>(y - firstRow)] = !visible.empty();
  }
  scratch.shownColumns.clear();
  const std::vector<int>& shownBefore = shownBefore_[static_cast<size_t>(firstRow / kBandRows)];
  for (int x = 0; x < width_; ++x) {
    if (shownBefore[static_cast<size_t>(x) + 1] == shownBefore[static_cast<size_t>(x)]) continue;
    if (!scratch.shownColumns.empty() && scratch.shownColumns.back().end == x) {
      scratch.shownColumns.back().end = x + 1;
    } else {
      scratch.shownColumns.push_back({x, x + 1});
    }
  }
}

void LineLayer::clearLight(Scratch& scratch) const {
  // A line touches only pixels at most three columns from one left to draw, so only the shown
  // columns and their neighbours need their light back at 1.
  const size_t stride = static_cast<size_t>(width_ + 2 * kGuard);
  scratch.light.resize(static_cast<size_t>(kBandRows + 2 * kGuard) * stride);
  for (size_t row = 0; row < static_cast<size_t>(kBandRows + 2 * kGuard); ++row) {
    float* light = scratch.light.data() + row * stride;
    for (const PixelRun& run : scratch.shownColumns) {
      // Columns [begin − kGuard, end + kGuard) of the band, kGuard further on in its pixels.
      std::fill(light + run.begin, light + std::min(stride, static_cast<size_t>(run.end + 2 * kGuard)), 1.0f);
    }
  }
}

void LineLayer::drawBands(const PixelImage& image, double red, double green, double blue,
                          const BandDone& beforeBand, const BandDone& afterBand, Scratch& scratch) const {
  const int width = std::min(width_, image.width), height = std::min(height_, image.height);
  const int stride = width_ + 2 * kGuard;
  for (int band = 0; band * kBandRows < height; ++band) {
    const int firstRow = band * kBandRows, endRow = std::min(height, firstRow + kBandRows);
    // A band gets only lines that can show in it: none, nothing to draw.
    const bool drawn = !bands_[static_cast<size_t>(band)].empty();
    if (beforeBand) beforeBand(firstRow, endRow);
    if (drawn) {
      markShown(firstRow, endRow, scratch);
      clearLight(scratch);
      for (int index : bands_[static_cast<size_t>(band)]) drawBand(lines_[index], firstRow, endRow, scratch);
    }
    for (int y = firstRow; y < endRow && drawn; ++y) {
      const size_t offset = static_cast<size_t>(y - firstRow + kGuard) * stride + kGuard;
      const float* passed = scratch.light.data() + offset;
      uint32_t* row = image.pixels + static_cast<size_t>(y) * image.stride;
      // Only the row's uncovered stretches can show a line.
      for (const PixelRun& run : visibleRows_[static_cast<size_t>(y)]) {
        for (int x = run.begin; x < std::min(run.end, width); ++x) {
          if (passed[x] >= 1.0f) continue;
          const double alpha = 1.0 - passed[x];
          const uint32_t ink = channelByte(alpha) << 24 | channelByte(red * alpha) << 16 |
                               channelByte(green * alpha) << 8 | channelByte(blue * alpha);
          row[x] = sourceOver(ink, row[x]);
        }
      }
    }
    if (afterBand) afterBand(firstRow, endRow);
  }
}

void LineLayer::drawOnto(const PixelImage& image, double red, double green, double blue, const FrameCover* hidden,
                         const BandDone& beforeBand, const BandDone& afterBand) {
  if (hidden && (hidden->width() != width_ || hidden->height() != height_)) hidden = nullptr;
  sortIntoBands(hidden);
  drawBands(image, red, green, blue, beforeBand, afterBand, scratch_);
}

}  // namespace wren::app

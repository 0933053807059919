// The frame's cover: runs merge as they are added, what is left visible is exactly what no run
// covers, and the line layer leaves covered pixels as they were while drawing the rest alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "graph/frame_cover.hpp"
#include "graph/line_raster.hpp"

namespace wren::app {
namespace {

TEST(FrameCover, VisiblePartsAreWhatNoCoveredRunReaches) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> edge(-10, 110);
  FrameCover cover;
  cover.reset(100, 4);
  std::vector<std::vector<bool>> covered(4, std::vector<bool>(100, false));
  for (int i = 0; i < 300; ++i) {
    const int row = i % 4, a = edge(random), b = edge(random);
    cover.cover(row, a, b);
    for (int x = std::max(a, 0); x < std::min(b, 100); ++x) covered[row][x] = true;
    // Every so often, what is left of a random span must be exactly its uncovered pixels.
    const int begin = edge(random), end = edge(random);
    std::vector<PixelRun> visible;
    cover.appendVisible(row, begin, end, visible);
    std::vector<bool> shown(100, false);
    for (const auto& run : visible) {
      ASSERT_LT(run.begin, run.end);
      for (int x = run.begin; x < run.end; ++x) shown[x] = true;
    }
    for (int x = 0; x < 100; ++x) {
      ASSERT_EQ(shown[x], x >= begin && x < end && !covered[row][x]) << "row " << row << " x " << x << " step " << i;
    }
  }
  std::vector<uint8_t> mask(100);
  cover.writeMask(2, mask.data());
  for (int x = 0; x < 100; ++x) EXPECT_EQ(mask[x] != 0, covered[2][x]) << x;
}

TEST(FrameCover, LinesLeaveCoveredPixelsAsTheyWereAndDrawTheRestAlike) {
  constexpr int kSize = 120;
  std::mt19937 random(9);
  std::uniform_real_distribution<double> at(-20, 140), width(0.5, 6);
  LineLayer layer;
  layer.reset(kSize, kSize);
  for (int i = 0; i < 500; ++i) layer.addLine(at(random), at(random), at(random), at(random), width(random), 0.6);
  // A cover that moves along the rows, and one of chip-like blocks that hide whole columns of
  // some bands, and whole bands, with a few pixels open between them.
  FrameCover diagonal, blocks;
  diagonal.reset(kSize, kSize);
  for (int y = 0; y < kSize; ++y) diagonal.cover(y, (y * 7) % 90, (y * 7) % 90 + 25);
  blocks.reset(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    if (y >= 64 && y < 96) {
      blocks.cover(y, 0, kSize);
    } else {
      blocks.cover(y, 0, 50);
      blocks.cover(y, 53, 117);
    }
  }
  blocks.cover(20, 50, 53);

  const std::vector<uint32_t> background(kSize * kSize, 0xFF808080);
  std::vector<uint32_t> whole = background;
  layer.drawOnto({whole.data(), kSize, kSize, kSize}, 0.2, 0.4, 0.6);
  EXPECT_GT(kSize * kSize - std::count(whole.begin(), whole.end(), 0xFF808080), kSize * kSize / 2)
      << "the lines reach most of the image";
  for (const FrameCover* hidden : {&diagonal, &blocks}) {
    std::vector<uint32_t> culled = background;
    layer.drawOnto({culled.data(), kSize, kSize, kSize}, 0.2, 0.4, 0.6, hidden);
    std::vector<uint8_t> mask(kSize);
    int open = 0, drawn = 0;
    for (int y = 0; y < kSize; ++y) {
      hidden->writeMask(y, mask.data());
      for (int x = 0; x < kSize; ++x) {
        const size_t i = static_cast<size_t>(y) * kSize + x;
        ASSERT_EQ(culled[i], mask[x] ? background[i] : whole[i]) << x << "," << y;
        open += !mask[x];
        drawn += culled[i] != background[i];
      }
    }
    EXPECT_GT(drawn, open / 2) << "the lines reach most of what is left open";
  }
}

}  // namespace
}  // namespace wren::app

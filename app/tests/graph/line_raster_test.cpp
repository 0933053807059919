// The links' line layer: a line covers its band and nothing else, whatever its direction, and
// translucent lines darken where they cross as one over the other would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graph/line_raster.hpp"

namespace wren::app {
namespace {

struct LineCanvas {
  LineCanvas() { layer.reset(40, 40); }
  void add(double x0, double y0, double x1, double y1, double width, double alpha) {
    layer.addLine(x0, y0, x1, y1, width, alpha);
    // Every line so far, drawn onto a clear image.
    std::fill(pixels.begin(), pixels.end(), 0);
    layer.drawOnto(image, 0, 0.5, 1);
  }
  LineLayer layer;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(40 * 40, 0);
  PixelImage image{pixels.data(), 40, 40, 40};
  double alpha(int x, int y) const { return (pixels[y * 40 + x] >> 24) / 255.0; }
  double totalAlpha() const {
    double sum = 0;
    for (uint32_t p : pixels) sum += (p >> 24) / 255.0;
    return sum;
  }
};

TEST(LineRaster, ALineCoversItsBandInEveryDirection) {
  struct Case {
    double x0, y0, x1, y1;
  };
  for (const Case c : {Case{5, 20, 35, 20}, Case{35, 20, 5, 20}, Case{20, 5, 20, 35}, Case{8, 8, 32, 32}, Case{10, 35, 30, 3}}) {
    LineCanvas canvas;
    canvas.add(c.x0, c.y0, c.x1, c.y1, 2, 1);
    const double length = std::hypot(c.x1 - c.x0, c.y1 - c.y0);
    EXPECT_NEAR(canvas.totalAlpha(), 2 * length, 0.08 * length) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    // The middle of the line is covered (nearly) whole; three pixels beside it nothing is.
    const double mx = (c.x0 + c.x1) / 2, my = (c.y0 + c.y1) / 2;
    EXPECT_GT(canvas.alpha(static_cast<int>(mx), static_cast<int>(my)), 0.8);
    const double nx = -(c.y1 - c.y0) / length, ny = (c.x1 - c.x0) / length;
    EXPECT_EQ(canvas.alpha(static_cast<int>(mx + 3 * nx), static_cast<int>(my + 3 * ny)), 0);
  }
}

TEST(LineRaster, TranslucentLinesDarkenWhereTheyCrossAndOffImageIsClipped) {
  LineCanvas canvas;
  canvas.add(0, 20.5, 40, 20.5, 1, 0.5);
  canvas.add(20.5, 0, 20.5, 40, 1, 0.5);
  EXPECT_NEAR(canvas.alpha(10, 20), 0.5, 0.01);
  EXPECT_NEAR(canvas.alpha(20, 20), 0.75, 0.01);
  // Premultiplied: the colour (0, 0.5, 1) at the opacity reached.
  const uint32_t crossing = canvas.pixels[20 * 40 + 20];
  EXPECT_EQ(crossing & 0xFF, 191u);
  EXPECT_EQ(crossing >> 8 & 0xFF, 96u);
  EXPECT_EQ(crossing >> 16 & 0xFF, 0u);
  // Mostly outside: drawn only where it crosses the image; a line with no position draws nothing.
  canvas.add(-100, -50, 500, 300, 2, 0.5);
  canvas.add(NAN, 0, 39, 0, 2, 0.5);
  EXPECT_GT(canvas.alpha(20, 20), 0.75);
  EXPECT_EQ(canvas.alpha(39, 0), 0);
  EXPECT_EQ(canvas.alpha(0, 39), 0);
}

}  // namespace
}  // namespace wren::app

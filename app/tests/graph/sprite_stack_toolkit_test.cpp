// Sprites laid on a frame topmost first and drawn only where nothing opaque above them falls come
// out exactly as cairo draws every one of them whole, back to front, on whole pixels.
#include <gtest/gtest.h>

#include <cairomm/cairomm.h>

#include <random>
#include <vector>

#include "graph/sprite_stack.hpp"

namespace wren::app {
namespace {

// A premultiplied image: opaque in its middle with one translucent pixel in it (glyph-like),
// translucent or clear towards its edges (rounded-corner-like), with random colours.
Cairo::RefPtr<Cairo::ImageSurface> randomSprite(std::mt19937& random, int width, int height) {
  auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, width, height);
  // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards;
  // without them it may work from stale contents.
  surface->flush();
  std::uniform_int_distribution<int> byte(0, 255);
  auto* pixels = reinterpret_cast<uint32_t*>(surface->get_data());
  // The stride is in bytes and may include padding; dividing by 4 turns it into 32-bit pixels for
  // the row arithmetic.
  const int stride = surface->get_stride() / 4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool edge = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
      // The translucent column splits the opaque part of each inner row in two. At width 12 the
      // inside spans columns 2 to 9 and column 6 breaks it into runs of four and three. Sprites up
      // to 4 wide or high are all edge.
      const uint32_t alpha = edge ? static_cast<uint32_t>(byte(random)) : (x == width / 2 ? 128u : 255u);
      // Scaling by alpha keeps each channel at or below it, as premultiplied ARGB32 demands: 200
      // at alpha 128 becomes 100.
      const auto channel = [&] { return static_cast<uint32_t>(byte(random)) * alpha / 255; };
      pixels[y * stride + x] = alpha << 24 | channel() << 16 | channel() << 8 | channel();
    }
  }
  surface->mark_dirty();
  return surface;
}

std::vector<uint32_t> pixelsOf(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
  surface->flush();
  const auto* data = reinterpret_cast<const uint32_t*>(surface->get_data());
  const int stride = surface->get_stride() / 4;
  std::vector<uint32_t> out;
  // Copies only the visible width of each row, so row padding never takes part in the comparison.
  for (int y = 0; y < surface->get_height(); ++y) out.insert(out.end(), data + y * stride, data + y * stride + surface->get_width());
  return out;
}

TEST(SpriteStack, CulledDrawingMatchesCairoDrawingEverySpriteWholeToTheBit) {
  std::mt19937 random(11);
  // On an 80 by 70 frame these positions leave some sprites cut off at an edge and can put others
  // wholly outside, so clipping is tested along with culling.
  std::uniform_int_distribution<int> size(3, 40), place(-20, 90);
  for (int scene = 0; scene < 20; ++scene) {
    struct Laid {
      // Keeps the image alive: the sprite beside it holds only a raw pointer to its pixels.
      Cairo::RefPtr<Cairo::ImageSurface> surface;
      Sprite sprite;
      int x, y;
    };
    std::vector<Laid> sprites;  // topmost first
    for (int i = 0; i < 60; ++i) {
      auto surface = randomSprite(random, size(random), size(random));
      const auto* pixels = reinterpret_cast<const uint32_t*>(surface->get_data());
      const int w = surface->get_width(), h = surface->get_height(), stride = surface->get_stride() / 4;
      sprites.push_back({surface, {pixels, w, h, stride, opaqueRuns(pixels, w, h, stride)}, place(random), place(random)});
    }
    auto background = randomSprite(random, 80, 70);

    auto expected = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 80, 70);
    auto cr = Cairo::Context::create(expected);
    cr->set_source(background, 0, 0);
    cr->paint();
    // Cairo paints later sprites over earlier ones, so the topmost-first list is walked backwards.
    for (auto it = sprites.rbegin(); it != sprites.rend(); ++it) {
      cr->set_source(it->surface, it->x, it->y);
      cr->rectangle(it->x, it->y, it->sprite.width, it->sprite.height);
      cr->fill();
    }

    auto actual = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 80, 70);
    auto copy = Cairo::Context::create(actual);
    copy->set_source(background, 0, 0);
    copy->paint();
    // Hands the finished background over to direct pixel access before the stack blends onto it.
    actual->flush();
    SpriteStack stack;
    stack.reset(80, 70);
    // Pushed in list order, topmost first, so each sprite can be checked against what already
    // covers it.
    for (const Laid& laid : sprites) stack.push(laid.sprite, laid.x, laid.y);
    stack.drawOnto({reinterpret_cast<uint32_t*>(actual->get_data()), 80, 70, actual->get_stride() / 4});
    actual->mark_dirty();

    // No tolerance is allowed, so the stack's blending has to round just as cairo does.
    ASSERT_EQ(pixelsOf(actual), pixelsOf(expected)) << "scene " << scene;
  }
}

TEST(SpriteStack, OpaqueRunsAreTheWidestRunOfEachRow) {
  // Runs are half-open: the first row's widest run covers columns 2, 3 and 4 and is reported as 2
  // to 5, beating the single opaque pixel at column 0. A row without opaque pixels gives begin
  // equal to end, at whatever position.
  const uint32_t o = 0xFF102030, t = 0x80101010, c = 0;
  const std::vector<uint32_t> pixels{o, t, o, o, o, c,   // widest of two runs
                                     t, t, t, t, t, t,   // none
                                     o, o, o, o, o, o};  // the whole row
  const auto runs = opaqueRuns(pixels.data(), 6, 3, 6);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].begin, 2);
  EXPECT_EQ(runs[0].end, 5);
  EXPECT_EQ(runs[1].begin, runs[1].end);
  EXPECT_EQ(runs[2].begin, 0);
  EXPECT_EQ(runs[2].end, 6);
}

}  // namespace
}  // namespace wren::app

// The graph's painter on an image surface, read back pixel by pixel: the colours and opacity of
// the open note, existing notes and notes not written yet, the dashed ring of the last, links
// only between nodes of the graph and following merges, drags and scope switches, shown wherever
// they cross open canvas (their ends off it) and hidden under chips, chips drawn with the first
// placed on top, the focus ring 2 pixels wide at zoom 2, and chips drawn again for a new title,
// zoom or theme, and the same frame whether composed in the canvas's own pixels or aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "graph/gtk/graph_painter.hpp"
#include "graph_support.hpp"

namespace wren::app {
namespace {

using testing::graphOf;
namespace core = wrenfold_core;

// Solid, far-apart colours, so each probe says which one it saw.
const GraphPalette kPalette{{1, 1, 1, 1}, {0, 0, 1, 1}, {0, 0.5, 0, 1}, {1, 0, 0, 1}, {1, 1, 0.8, 1}};

struct ProbedPixel {
  double r, g, b;
};

class GraphPainterTest : public ::testing::Test {
 protected:
  void paint() {
    surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 300, 400);
    painter.paint(Cairo::Context::create(surface), panel, kPalette);
    surface->flush();
  }
  ProbedPixel at(int x, int y) const {
    const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
    return {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0};  // opaque: premultiplied is plain
  }
  // `colour` at `opacity` over the white background.
  static ProbedPixel over(const Rgba& colour, double opacity) {
    return {colour.red * opacity + (1 - opacity), colour.green * opacity + (1 - opacity),
            colour.blue * opacity + (1 - opacity)};
  }
  static bool near(ProbedPixel a, ProbedPixel b, double tolerance = 0.02) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
  }
  bool isBackground(int x, int y) const { return near(at(x, y), {1, 1, 1}); }
  // Along the upper half of the circle of `radius` around a node: whether some pixel is inked as
  // deep as the error colour at 0.4 (green 0.6) nearly is, and whether some pixel between is
  // left nearly clear.
  std::pair<bool, bool> ringInk(double cx, double cy, double radius) const {
    bool dash = false, gap = false;
    for (int i = 0; i <= 90; ++i) {
      const double angle = M_PI + M_PI * i / 90;
      const ProbedPixel p = at(static_cast<int>(std::floor(cx + radius * std::cos(angle))),
                         static_cast<int>(std::floor(cy + radius * std::sin(angle))));
      EXPECT_GE(p.g, 0.55) << "darker than the error colour at 0.4";
      dash = dash || p.g < 0.75;
      gap = gap || (dash && p.g > 0.9);
    }
    return {dash, gap};
  }

  ManualScheduler clock;
  testing::HostLog host;
  testing::TestEngine engine;
  GraphPanelModel panel{clock, host.host(), engine.engine()};
  GraphPainter painter;
  Cairo::RefPtr<Cairo::ImageSurface> surface;
};

TEST_F(GraphPainterTest, NodesShowTheirKindInColourAndOpacityAndMissingOnesADashedRing) {
  engine.placed = {{"Here", {50, 50}}, {"There", {150, 50}}, {"Later", {250, 50}}, {"Gone", {250, 300}}};
  host.current = "/n/Here.md";
  panel.mergeGraphData(graphOf({"Here", "There", "Later?", "Gone?"}));
  // The open note that does not exist yet keeps the accent fill and gets the ring too.
  host.current = std::nullopt;
  paint();
  EXPECT_TRUE(near(at(50, 50), {0, 0, 1}));
  EXPECT_TRUE(near(at(150, 50), over(kPalette.textSecondary, 0.6)));
  EXPECT_TRUE(near(at(250, 50), over(kPalette.error, 0.8)));

  // The ring (radius 7) of a missing note, on its upper half (the chip sits below): dashes of
  // the error colour at 0.4 and gaps; an existing note has no ring.
  EXPECT_EQ(ringInk(250, 300, 7), (std::pair{true, true}));
  EXPECT_EQ(ringInk(150, 50, 7), (std::pair{false, false}));
}

TEST_F(GraphPainterTest, ACurrentNoteNotWrittenYetIsAccentFilledWithTheDashedRing) {
  engine.placed = {{"Here", {150, 200}}};
  panel.mergeGraphData(graphOf({"Here?"}));
  // The core marks a node current by its path; give the missing note the open document's.
  core::GraphData data = graphOf({"Here?"});
  data.nodes[0].path = "/n/Here.md";
  host.current = "/n/Here.md";
  panel.mergeGraphData(data);
  ASSERT_TRUE(panel.nodes()[0].isCurrent);
  paint();
  EXPECT_TRUE(near(at(150, 200), {0, 0, 1}));
  EXPECT_EQ(ringInk(150, 200, 9), (std::pair{true, true})) << "the ring at radius r + 2 = 9";
}

TEST_F(GraphPainterTest, LinksAreDrawnOnlyBetweenNodesOfTheGraph) {
  engine.placed = {{"A", {50, 100}}, {"B", {250, 100}}, {"C", {50, 300}}};
  core::GraphData data = graphOf({"A", "B", "C"}, {{"A", "B"}, {"C", "Nowhere"}, {"Nowhere", "B"}});
  panel.mergeGraphData(data);
  paint();
  EXPECT_TRUE(near(at(150, 100), over(kPalette.textSecondary, 0.6)));
  // Nothing from C towards where an unknown node could be, nor anywhere off the A–B line.
  for (int x = 60; x < 240; x += 10) EXPECT_TRUE(isBackground(x, 300)) << x;
  EXPECT_TRUE(isBackground(150, 200));
}

TEST_F(GraphPainterTest, LinksFollowMergesDragsAndScopeSwitches) {
  engine.placed = {{"A", {50, 100}}, {"B", {250, 100}}, {"C", {50, 300}}};
  panel.mergeGraphData(graphOf({"A", "B", "C"}, {{"A", "B"}}));
  paint();
  const ProbedPixel link = over(kPalette.textSecondary, 0.6);
  EXPECT_TRUE(near(at(150, 100), link));
  // The same painter once the links change: the old one gone, the new one drawn.
  panel.mergeGraphData(graphOf({"A", "B", "C"}, {{"A", "C"}}));
  paint();
  EXPECT_TRUE(isBackground(150, 100));
  EXPECT_TRUE(near(at(50, 200), link));
  // A dragged node takes its link along.
  panel.dragChanged({{50, 300}, {250, 300}, {200, 0}});
  paint();
  EXPECT_TRUE(isBackground(50, 200));
  EXPECT_TRUE(near(at(150, 200), link));
  // A scope switch empties the canvas; the same data refills it.
  panel.clearForScopeSwitch();
  paint();
  EXPECT_TRUE(isBackground(150, 200));
  panel.mergeGraphData(graphOf({"A", "B", "C"}, {{"A", "B"}}));
  paint();
  EXPECT_TRUE(near(at(150, 100), link));
}

TEST_F(GraphPainterTest, ALinkShowsWhereverItCrossesOpenCanvasAndNotUnderAChip) {
  // The link runs through the top padding of the long title's chip, below that note.
  engine.placed = {{"A", {20, 200}}, {"B", {280, 200}}, {"A rather long title for a chip", {150, 193}}};
  panel.mergeGraphData(graphOf({"A", "B", "A rather long title for a chip"}, {{"A", "B"}}));
  paint();
  const ProbedPixel link = over(kPalette.textSecondary, 0.6);
  EXPECT_TRUE(near(at(40, 200), link));
  EXPECT_TRUE(near(at(260, 200), link));
  EXPECT_TRUE(near(at(190, 200), {kPalette.chip.red, kPalette.chip.green, kPalette.chip.blue})) << "under the chip";
  // Zoomed in without that note, both ends and their chips lie off the canvas; the link still
  // crosses it, 8 pixels wide.
  panel.mergeGraphData(graphOf({"A", "B"}, {{"A", "B"}}));
  panel.zoomBy(4);
  paint();
  for (int x : {2, 150, 297}) EXPECT_TRUE(near(at(x, 202), link)) << x;
  EXPECT_TRUE(isBackground(150, 210));
}

TEST_F(GraphPainterTest, TheFirstPlacedChipIsDrawnLastOnTop) {
  // All at one point: the open note's chip below, Alpha's above, b's below again under the open one.
  engine.placed = {{"Current note title", {150, 100}}, {"Alpha", {150, 100}}, {"b", {150, 100}}};
  host.current = "/n/Current note title.md";
  panel.mergeGraphData(graphOf({"b", "Alpha", "Current note title"}, {{"Alpha", "b"}, {"Alpha", "Alpha"}}));
  paint();
  // The open note's chip spans x 150 ± its half width from y 112 on; b's narrower chip lies inside it.
  int accent = 0, secondary = 0;
  for (int y = 113; y < 128; ++y) {
    for (int x = 135; x < 165; ++x) {
      const ProbedPixel p = at(x, y);
      if (p.b > 0.6 && p.r < 0.6 && p.g < 0.6) ++accent;
      if (p.g > 0.2 && p.r < 0.4 && p.b < 0.4) ++secondary;
    }
  }
  EXPECT_GT(accent, 5) << "the open note's title is on top";
  EXPECT_EQ(secondary, 0) << "b's title is under it";
}

TEST_F(GraphPainterTest, ARestingGraphLooksAsAFreshPainterDrawsItHoweverItsChipsWereKeptInMotion) {
  // B's chip goes above, clear of A's below; then B is carried far off and the layout rests at
  // once, where B's chip belongs below again.
  engine.placed = {{"B", {150, 104}}, {"A", {150, 100}}, {"C", {250, 350}}};
  panel.mergeGraphData(graphOf({"B", "A", "C"}, {{"A", "C"}}));
  paint();
  const Point from = panel.viewport().screenPoint({150, 104}), to{150, 250};
  panel.dragChanged({from, to, {to.x - from.x, to.y - from.y}});
  panel.dragEnded({from, to, {to.x - from.x, to.y - from.y}});
  engine.movement = 0;
  ASSERT_TRUE(panel.stepSimulation());
  ASSERT_FALSE(panel.wantsFrames());
  paint();
  const auto kept = surface;
  GraphPainter fresh;
  surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 300, 400);
  fresh.paint(Cairo::Context::create(surface), panel, kPalette);
  surface->flush();
  const size_t bytes = static_cast<size_t>(surface->get_stride()) * 400;
  EXPECT_TRUE(std::equal(kept->get_data(), kept->get_data() + bytes, surface->get_data()));
}

TEST_F(GraphPainterTest, TheFrameIsTheSameComposedInTheCanvasOrAsideAndCoversWhatWasThere) {
  engine.placed = {{"A", {60, 100}}, {"B", {240, 120}}, {"C", {150, 330}}, {"D", {70, 300}}};
  panel.mergeGraphData(graphOf({"A", "B", "C", "D"}, {{"A", "B"}, {"B", "C"}, {"C", "A"}, {"D", "B"}}));
  panel.canvasFocusChanged(true);
  // The 300 × 400 picture left on a surface whose canvas starts at (left, top).
  const auto picture = [](const Cairo::RefPtr<Cairo::ImageSurface>& image, int left, int top) {
    image->flush();
    std::vector<uint32_t> pixels;
    for (int y = top; y < top + 400; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image->get_data() + y * image->get_stride());
      pixels.insert(pixels.end(), row + left, row + left + 300);
    }
    return pixels;
  };
  // A canvas of its own size, left with another picture, which the frame must cover whole.
  const auto onItsOwnPixels = [&] {
    auto image = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 300, 400);
    auto cr = Cairo::Context::create(image);
    cr->set_source_rgb(1, 0, 1);
    cr->paint();
    painter.paint(cr, panel, kPalette);
    return picture(image, 0, 0);
  };
  const auto throughAGroup = [&] {
    auto image = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 300, 400);
    auto cr = Cairo::Context::create(image);
    cr->push_group();
    painter.paint(cr, panel, kPalette);
    cr->pop_group_to_source();
    cr->paint();
    return picture(image, 0, 0);
  };
  const auto movedOnALargerSurface = [&] {
    auto image = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 330, 420);
    auto cr = Cairo::Context::create(image);
    cr->translate(30, 20);
    painter.paint(cr, panel, kPalette);
    return picture(image, 30, 20);
  };
  const auto first = onItsOwnPixels();
  EXPECT_EQ(std::count(first.begin(), first.end(), 0xFFFF00FFu), 0) << "the old picture shows through";
  EXPECT_EQ(throughAGroup(), first);
  EXPECT_EQ(movedOnALargerSurface(), first);
  EXPECT_EQ(onItsOwnPixels(), first);
}

TEST_F(GraphPainterTest, TheFocusRingStaysTwoPixelsWideAndFourOutsideTheNodeAtEveryZoom) {
  engine.placed = {{"A", {150, 200}}};
  panel.mergeGraphData(graphOf({"A"}));
  panel.canvasFocusChanged(true);
  ASSERT_EQ(panel.focusedNodeId(), "A");
  for (const double zoom : {1.0, 2.0}) {
    panel.magnifyEnded();
    panel.magnifyChanged(zoom / panel.viewport().zoom);
    paint();
    // Along the ray to the right, past the node (radius 5 × zoom on screen) and its white edge:
    // the accent's coverage adds up to the ring's width, centred 4 points outside the node.
    double coverage = 0, moment = 0;
    for (int dx = static_cast<int>(5 * zoom) + 2; dx < 30; ++dx) {
      const ProbedPixel p = at(150 + dx, 200);
      const double accent = std::clamp(1 - (p.r + p.g) / 2, 0.0, 1.0);
      coverage += accent;
      moment += accent * (dx + 0.5);
    }
    EXPECT_NEAR(coverage, 2.0, 0.15) << "zoom " << zoom;
    EXPECT_NEAR(moment / coverage, 5 * zoom + 4, 0.15) << "zoom " << zoom;
  }

  // Without the canvas's keyboard focus no ring is drawn.
  panel.canvasFocusChanged(false);
  paint();
  EXPECT_TRUE(isBackground(150 + 14, 200));
}

TEST_F(GraphPainterTest, ChipsAreDrawnAgainForANewTitleZoomOrTheme) {
  engine.placed = {{"A", {150, 100}}};
  core::GraphData data = graphOf({"A"});
  panel.mergeGraphData(data);
  // From the first to the last pixel of the chip's background along its middle row (the chip is
  // centred 15 below the node), the title's glyphs between them.
  const auto chipWidth = [&](int row, const Rgba& chip) {
    int first = -1, last = -1;
    for (int x = 0; x < 300; ++x) {
      if (!near(at(x, row), {chip.red, chip.green, chip.blue}, 0.01)) continue;
      first = first < 0 ? x : first;
      last = x;
    }
    return first < 0 ? 0 : last - first + 1;
  };
  paint();
  const int shortTitle = chipWidth(115, kPalette.chip);
  EXPECT_GT(shortTitle, 12);

  data.nodes[0].title = "A much longer title";
  panel.mergeGraphData(data);
  paint();
  const int longTitle = chipWidth(115, kPalette.chip);
  EXPECT_GT(longTitle, shortTitle + 40) << "the renamed note's chip fits its new title";

  // At zoom 2 the chip (now centred at y 30 on screen) is twice as wide.
  panel.magnifyChanged(2);
  paint();
  EXPECT_NEAR(chipWidth(30, kPalette.chip), 2 * longTitle, 4);

  GraphPalette dark = kPalette;
  dark.chip = {0.2, 0.2, 0.3, 1};
  painter.paint(Cairo::Context::create(surface), panel, dark);
  surface->flush();
  EXPECT_EQ(chipWidth(30, kPalette.chip), 0);
  EXPECT_NEAR(chipWidth(30, dark.chip), 2 * longTitle, 4);
}

}  // namespace
}  // namespace wren::app

// The graph's shared maths: node order and focus carry-over, the spoken texts, the mapping
// between graph and view points, and where the title chips go.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "graph/graph_viewport.hpp"
#include "graph/label_placement.hpp"
#include "graph/node_order.hpp"
#include "graph/title_keys.hpp"

namespace wren::app {
namespace {

// The four zeros leave the node at the origin, so a test that needs a position sets x and y
// itself, as the label request test does.
VisualNode graphNote(std::string id, std::string title, bool exists = true, bool current = false) {
  return {std::move(id), std::move(title), std::nullopt, exists, 0, 0, 0, 0, current};
}

TEST(GraphNodeOrder, LowerCasedTitlesThenIdsWithCanonicalAccents) {
  EXPECT_TRUE(orderedNodeIds({}).empty());
  // "Alpha" and "alpha" share one lowered title, so their ids put 1 before 2. "beta" comes last
  // although its node is given first and the title "Alpha" would lead by its capital alone.
  EXPECT_EQ(orderedNodeIds({graphNote("3", "beta"), graphNote("2", "Alpha"), graphNote("1", "alpha")}),
            (std::vector<std::string>{"1", "2", "3"}));
  // "é" decomposed composes to U+00E9, past "f" (left decomposed, its "e" would sort first);
  // "É" lowers to it, so the two titles are one and the ids decide.
  EXPECT_EQ(orderedNodeIds({graphNote("z", "e\xCC\x81t\xC3\xA9"), graphNote("y", "\xC3\x89T\xC3\xA9"), graphNote("x", "f")}),
            (std::vector<std::string>{"x", "y", "z"}));
  // Scalar values, not the locale: "Z" < "a" once lowered is "z" > "a"; "Ä" lowers past "z".
  EXPECT_EQ(orderedNodeIds({graphNote("1", "\xC3\x84pfel"), graphNote("2", "Zebra"), graphNote("3", "apple")}),
            (std::vector<std::string>{"3", "2", "1"}));
}

// A focus still present in `after` is kept, even when the order does not list it, as with X.
// Otherwise the search runs forward from the lost node's place: B lost with A and D left moves to
// D, while D lost with only A left gives no focus. An id found in neither place has no successor.
TEST(GraphNodeOrder, FocusSuccessorNeverWrapsAround) {
  const std::vector<std::string> order{"A", "B", "C", "D"};
  struct Case {
    std::optional<std::string> focused;
    std::set<std::string> after;
    std::optional<std::string> result;
  };
  const Case cases[] = {
      {std::nullopt, {"A"}, std::nullopt}, {"X", {"A"}, std::nullopt}, {"X", {"X"}, "X"},
      {"B", {"A", "D"}, "D"},            {"D", {"A"}, std::nullopt}, {"C", {"A", "B", "C"}, "C"},
  };
  for (const auto& c : cases) EXPECT_EQ(focusSuccessor(c.focused, order, c.after), c.result);
}

TEST(GraphNodeOrder, SpokenTexts) {
  EXPECT_EQ(graphAccessibilitySummary(1, 0), "Knowledge graph: 1 notes, 0 links");
  EXPECT_EQ(graphAccessibilitySummary(1200, 3000), "Knowledge graph: 1200 notes, 3000 links");
  const std::vector<wrenfold_core::GraphEdge> edges{{"ideas", "x"}, {"ideas", "ideas"}, {"y", "z"}};
  EXPECT_EQ(nodeAccessibilityDescription(graphNote("ideas", "Ideas", true, true), {{"ideas", "x"}}),
            "Ideas, 1 link, current document");
  // A link from a note to itself counts once.
  EXPECT_EQ(nodeAccessibilityDescription(graphNote("ideas", "Ideas"), edges), "Ideas, 2 links");
  EXPECT_EQ(nodeAccessibilityDescription(graphNote("later", "Later", false), edges), "Later, 0 links, not created yet");
  // Being the current document wins over not existing: only one of the two states is spoken.
  EXPECT_EQ(nodeAccessibilityDescription(graphNote("later", "Later", false, true), {}), "Later, 0 links, current document");
  // Every node's count at once, for the canvas's buttons, counts as the single description does.
  const std::unordered_map<std::string, size_t> counts{{"ideas", 2}, {"x", 1}, {"y", 1}, {"z", 1}};
  // The counts are built from the edges alone, so x, y and z are counted without any node being
  // given. An id without a link has no entry, so a lookup must allow for its absence.
  EXPECT_EQ(spokenLinkCounts(edges), counts);
  EXPECT_EQ(nodeAccessibilityDescription(graphNote("ideas", "Ideas"), counts.at("ideas")), "Ideas, 2 links");
}

TEST(GraphViewport, ScreenAndGraphPointsAreInverses) {
  GraphViewport view{300, 400, 2, {10, 0}};
  EXPECT_EQ(view.screenPoint({150, 200}), (Point{160, 200}));
  EXPECT_EQ(view.graphPoint({160, 200}), (Point{150, 200}));
  // Zoom works about the view's centre and the pan is added unscaled: (0 - 150) * 2 + 150 + 10 =
  // -140 across, and (0 - 200) * 2 + 200 = -200 down.
  EXPECT_EQ(view.screenPoint({0, 0}), (Point{-140, -200}));
  // One zoom below 1 and one above it, with pans of both signs. These factors do not divide evenly
  // in binary, hence the small tolerance instead of equality.
  for (const GraphViewport v : {GraphViewport{300, 400, 0.4, {-7, 13}}, GraphViewport{801, 333, 3.7, {250, -90}}}) {
    for (const Point p : {Point{0, 0}, Point{12.5, -40}, Point{999, 3}}) {
      const Point back = v.graphPoint(v.screenPoint(p));
      EXPECT_NEAR(back.x, p.x, 1e-9);
      EXPECT_NEAR(back.y, p.y, 1e-9);
    }
  }
  GraphViewport zoom;
  zoom.zoomBy(100);
  EXPECT_EQ(zoom.zoom, kMaxZoom);
  // This starts from the upper limit the call before left behind, and the factor is small enough
  // to land on the lower one.
  zoom.zoomBy(0.0001);
  EXPECT_EQ(zoom.zoom, kMinZoom);
}

// The id doubles as the title, so ties on links fall back to the id's own letters. The radius is 7
// for the current node and 5 for others. A chip's centre lies radius + 10 from its node, which
// gives the distances 17 and 15 in the expected positions.
LabelRequest request(std::string id, double x, double y, double w = 40, double h = 16, int links = 0,
                     bool current = false) {
  return {id, id, x, y, current ? 7.0 : 5.0, {w, h}, current, links};
}

// Holds no rectangle, because `placed` checks that against the centre for each chip. The expected
// tables then need only the side and the centre.
struct Placement {
  std::string id;
  bool above;
  double centreX, centreY;
};

std::vector<Placement> placed(std::vector<LabelRequest> requests, double w = 300, double h = 400) {
  std::vector<Placement> out;
  for (const auto& p : placeLabels(std::move(requests), w, h)) {
    out.push_back({p.id, p.isAbove, p.centreX, p.centreY});
    // Width and height come from the rectangle itself, so this proves only that it is centred on
    // the reported point, not that its size is the requested one.
    EXPECT_EQ(p.rect, (Rect{p.centreX - p.rect.width / 2, p.centreY - p.rect.height / 2, p.rect.width, p.rect.height}));
  }
  return out;
}

bool operator==(const Placement& a, const Placement& b) {
  return a.id == b.id && a.above == b.above && a.centreX == b.centreX && a.centreY == b.centreY;
}
// GoogleTest finds this by argument lookup and prints it when a comparison fails, in place of raw
// bytes.
void PrintTo(const Placement& p, std::ostream* os) {
  *os << p.id << (p.above ? " above " : " below ") << p.centreX << "," << p.centreY;
}

TEST(GraphLabels, PlacementScenarios) {
  struct Case {
    const char* what;
    std::vector<LabelRequest> requests;
    double width, height;
    std::vector<Placement> expected;
  };
  // Chips are 40 by 16 unless a row says otherwise. Near the bottom, 395 + 15 = 410 is pulled back
  // to 400 - 8 = 392. Near the left edge, 5 is pushed to 20, half the chip's width. With a canvas
  // 30 wide no x could hold the whole chip, so x stays 5.
  const Case cases[] = {
      {"one node: below", {request("a", 100, 100)}, 300, 400, {{"a", false, 100, 115}}},
      {"far apart: both below", {request("a", 50, 50), request("b", 250, 300)}, 300, 400,
       {{"a", false, 50, 65}, {"b", false, 250, 315}}},
      {"1 point apart: the first title below, the other above",
       {request("b", 101, 100), request("a", 100, 100)}, 300, 400,
       {{"a", false, 100, 115}, {"b", true, 101, 85}}},
      {"the current chip first and below, whatever it covers",
       {request("a", 100, 100, 40, 16, 9), request("c", 100, 100, 40, 16, 0, true)}, 300, 400,
       {{"c", false, 100, 117}, {"a", true, 100, 85}}},
      {"more links first", {request("a", 100, 100), request("b", 100, 100, 40, 16, 2)}, 300, 400,
       {{"b", false, 100, 115}, {"a", true, 100, 85}}},
      {"near the bottom: pulled up to end at the edge", {request("a", 100, 395)}, 300, 400,
       {{"a", false, 100, 392}}},
      {"near the left edge: pushed in", {request("a", 5, 100)}, 300, 400, {{"a", false, 20, 115}}},
      {"a canvas narrower than the chip: x unclamped", {request("a", 5, 100)}, 30, 400, {{"a", false, 5, 115}}},
  };
  for (const auto& c : cases) EXPECT_EQ(placed(c.requests, c.width, c.height), c.expected) << c.what;
}

TEST(GraphLabels, EqualOverlapBelowAndAboveStaysBelow) {
  // Three nodes at one point: a's chip takes below, b's above, and c's two candidates each
  // cover one of them whole.
  const auto requests = std::vector<LabelRequest>{request("a", 100, 100, 40, 16, 5), request("b", 100, 100, 40, 16, 4),
                                                  request("c", 100, 100)};
  const auto result = placeLabels(requests, 300, 400);
  // Must stop the test here on a wrong size, since the iterator arithmetic below needs two
  // results.
  ASSERT_EQ(result.size(), 3u);
  const std::vector<PlacedLabel> firstTwo(result.begin(), result.begin() + 2);
  // The candidate lies exactly on a's chip, so it covers 40 * 16 = 640. The padding of 2 adds
  // nothing, as b's chip ends at y 93, well short of 107.
  const double below = overlapArea({"c", 100, 115, {80, 107, 40, 16}, false}, firstTwo, 2);
  EXPECT_EQ(below, 640);
  EXPECT_EQ(overlapArea({"c", 100, 85, {80, 77, 40, 16}, true}, firstTwo, 2), below);
  // With 640 on both sides c goes below: a chip moves above only for a strictly smaller overlap.
  EXPECT_EQ(placed(requests), (std::vector<Placement>{{"a", false, 100, 115}, {"b", true, 100, 85}, {"c", false, 100, 115}}));
}

TEST(GraphLabels, KeptSidesFollowTheirNodesWithoutBeingWeighedAgain) {
  // b's chip took the side above, a's below; with b moved under a, each keeps its side.
  std::vector<LabelRequest> requests{request("a", 100, 100, 40, 16, 1), request("b", 100, 100)};
  // This call takes the requests in the order given, so a must already stand first, as its one
  // link would place it.
  const auto first = placeOrderedLabels(requests, 300, 400);
  ASSERT_EQ(first[1].isAbove, true);
  // The flags say "above" for each request by index, so they must follow the order of the
  // requests.
  EXPECT_EQ(keepLabelSides(requests, {false, true}, 300, 400), first);
  // Above the moved node the chip's centre is 130 - 15 = 115. Weighed afresh, b would go below at
  // 145, where a's chip is not in the way, so staying above shows that the side was kept.
  requests[1].nodeY = 130;
  requests[1].nodeX = 5;  // pushed inside the canvas as a placed chip is
  const auto kept = keepLabelSides(requests, {false, true}, 300, 400);
  EXPECT_EQ(kept[0], first[0]);
  EXPECT_EQ(kept[1], (PlacedLabel{"b", 20, 115, {0, 107, 40, 16}, true}));
}

TEST(GraphLabels, OverlapAreaSumsPaddedIntersectionsAndTouchingAddsNothing) {
  const std::vector<PlacedLabel> placedSoFar{{"p", 0, 0, {0, 0, 10, 10}, false}, {"q", 0, 0, {20, 0, 10, 10}, false}};
  struct Case {
    Rect rect;
    double padding, area;
  };
  // In the third row padding turns each touching edge into a strip 2 by 10, so 20 + 20 = 40. In
  // the last, the rectangle covers 5 by 2 of each chip, so 10 + 10 = 20.
  const Case cases[] = {
      {{12, 0, 6, 10}, 0, 0},      // between both, touching neither
      {{10, 0, 10, 10}, 0, 0},     // touching both edges
      {{10, 0, 10, 10}, 2, 40},    // padding reaches 2 into each
      {{5, 5, 20, 2}, 0, 20},      // across both
  };
  for (const auto& c : cases) EXPECT_EQ(overlapArea({"c", 0, 0, c.rect, false}, placedSoFar, c.padding), c.area);
}

// Placement as the rules read: every candidate measured against every chip placed before it.
std::vector<PlacedLabel> placedOneByOne(std::vector<LabelRequest> requests, double width, double height) {
  // The order decides who gives way, since a chip is weighed only against those before it. Current
  // comes first, then more links, then title, then id.
  std::stable_sort(requests.begin(), requests.end(), [](const LabelRequest& a, const LabelRequest& b) {
    if (a.isCurrent != b.isCurrent) return a.isCurrent;
    if (a.linkCount != b.linkCount) return a.linkCount > b.linkCount;
    if (canonicalKey(a.title) != canonicalKey(b.title)) return canonicalKey(a.title) < canonicalKey(b.title);
    return canonicalKey(a.id) < canonicalKey(b.id);
  });
  // Keeps the whole chip inside by holding its centre half a size from either edge. When the chip
  // is larger than the canvas those two limits would cross, so the value is returned as it is.
  const auto clamped = [](double v, double extent, double size) {
    return extent < size ? v : std::min(extent - size / 2, std::max(size / 2, v));
  };
  std::vector<PlacedLabel> placedSoFar;
  for (const auto& r : requests) {
    const double x = clamped(r.nodeX, width, r.size.width);
    // The rectangle is built from the clamped centre, so overlaps are measured where the chip
    // would really be drawn.
    const auto at = [&](double y, bool above) {
      const double cy = clamped(y, height, r.size.height);
      return PlacedLabel{r.id, x, cy, {x - r.size.width / 2, cy - r.size.height / 2, r.size.width, r.size.height}, above};
    };
    const PlacedLabel below = at(r.nodeY + r.radius + 10, false), above = at(r.nodeY - r.radius - 10, true);
    // The current chip counts as covering nothing, which keeps it below without any measuring.
    const double belowOverlap = r.isCurrent ? 0 : overlapArea(below, placedSoFar, 2);
    // An overlap of 0 cannot be beaten, so the side above is then not measured. Equal overlaps
    // keep the chip below.
    placedSoFar.push_back(belowOverlap != 0 && belowOverlap > overlapArea(above, placedSoFar, 2) ? above : below);
  }
  return placedSoFar;
}

TEST(GraphLabels, PlacementMatchesMeasuringEveryChipOnRandomScenes) {
  // A fixed seed repeats the same scenes on each run with the same standard library; the
  // distributions may give other numbers with another one.
  std::mt19937 random(11);
  struct Scene {
    int chips;
    double width, height, spread;
    bool wholePoints;  // positions on whole points, so equal overlaps and touching edges happen
  };
  // A spread of 0.2 crowds 300 chips into a corner, while 40 scatters nodes far beyond the canvas,
  // where clamping gathers their chips at the edges. The canvas 30 wide is narrower than many
  // chips and leaves those unclamped across.
  const Scene scenes[] = {{0, 300, 400, 1, false},     {1, 300, 400, 1, false},    {40, 300, 400, 1, true},
                          {300, 400, 700, 1, false},   {300, 400, 700, 0.2, true}, {500, 120, 90, 1.5, false},
                          {200, 30, 400, 1, true},     {800, 1200, 900, 1, false}, {150, 400, 700, 40, false}};
  for (const Scene& scene : scenes) {
    for (int round = 0; round < 3; ++round) {
      std::uniform_real_distribution<double> x(-10, scene.width * scene.spread), y(-10, scene.height * scene.spread);
      // The small ranges force ties: 300 chips share 31 titles and 5 link counts, so the later
      // sort keys are needed too.
      std::uniform_int_distribution<int> chipWidth(14, 172), links(0, 4), titles(0, 30);
      std::vector<LabelRequest> requests;
      for (int i = 0; i < scene.chips; ++i) {
        double nx = x(random), ny = y(random);
        if (scene.wholePoints) {
          nx = std::round(nx);
          ny = std::round(ny);
        }
        // At most one node is current, and scenes of 0 or 1 chips have none.
        const bool current = i == 7;
        requests.push_back({"n" + std::to_string(i), "T" + std::to_string(titles(random)), nx, ny, current ? 7.0 : 5.0,
                            {static_cast<double>(chipWidth(random)), 22}, current, links(random)});
      }
      const auto fast = placeLabels(requests, scene.width, scene.height);
      const auto expected = placedOneByOne(requests, scene.width, scene.height);
      ASSERT_EQ(fast.size(), expected.size());
      int above = 0;
      for (size_t i = 0; i < fast.size(); ++i) {
        EXPECT_EQ(fast[i], expected[i]) << scene.chips << " chips, round " << round << ", chip " << i;
        above += fast[i].isAbove;
      }
      // Sparse scenes and those with too few chips may rightly have every chip below, so they are
      // left out of this check.
      if (scene.chips >= 40 && scene.spread <= 1) {
        EXPECT_GT(above, 0) << "a scene where no chip gives way tests little";
      }
    }
  }
}

TEST(GraphLabels, RequestsCountLinkEndsAndSkipUnmeasuredChips) {
  std::vector<VisualNode> nodes{graphNote("a", "A", true, true), graphNote("b", "B"), graphNote("c", "C")};
  nodes[0].x = 10;
  nodes[0].y = 20;
  const auto requests = labelRequests(nodes, {{"a", "a"}, {"a", "b"}}, [](const VisualNode& n) -> std::optional<Size> {
    if (n.id == "c") return std::nullopt;
    return Size{30, 12};
  });
  ASSERT_EQ(requests.size(), 2u);
  // Here both ends of the link from a to itself count, so a has 2 + 1 = 3, whereas the spoken
  // count takes such a link once. The radius is 7 because a is current.
  EXPECT_EQ(requests[0], (LabelRequest{"a", "A", 10, 20, 7, {30, 12}, true, 3}));
  EXPECT_EQ(requests[1], (LabelRequest{"b", "B", 0, 0, 5, {30, 12}, false, 1}));
}

}  // namespace
}  // namespace wren::app

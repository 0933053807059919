// The graph panel's model: the layout's energy across merges and frames, dragging and clicking on
// a manual clock, pinch zoom, the key table with its focus moves, and focus carried over merges.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "graph/node_order.hpp"
#include "graph_support.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using testing::graphOf;

// Members are built in the order they are declared, and the panel takes the clock, the host and
// the engine in its initialiser, so it has to stay last. It is then also the first to be
// destroyed.
class GraphPanelModelTest : public ::testing::Test {
 protected:
  // Runs frames until the layout sleeps (or `limit` frames).
  int runUntilAsleep(int limit = 2000) {
    // The limit keeps a layout that never cools from hanging the test. Reaching it is no failure
    // here, so a test that needs sleep as a precondition asserts it afterwards.
    int frames = 0;
    while (panel.wantsFrames() && frames < limit) {
      panel.stepSimulation();
      ++frames;
    }
    return frames;
  }
  // The node is dereferenced unchecked, so the id has to be in the graph. The result is a copy
  // taken through the current zoom and pan, and it goes stale once the node or the viewport moves.
  Point shown(const std::string& id) const {
    const VisualNode* n = panel.node(id);
    return panel.viewport().screenPoint({n->x, n->y});
  }

  ManualScheduler clock;
  testing::HostLog host;
  testing::TestEngine engine;
  GraphPanelModel panel{clock, host.host(), engine.engine()};
};

TEST_F(GraphPanelModelTest, TheFirstPopulationStartsAtFullEnergyWhateverCameBefore) {
  panel.mergeGraphData(graphOf({"A", "B"}, {{"A", "B"}}));
  EXPECT_EQ(panel.alpha(), 1.0);
  // With no movement reported, the next frame puts the energy straight to 0 instead of cooling it
  // by one step, which gives the exact value compared below.
  engine.movement = 0;
  panel.stepSimulation();
  EXPECT_EQ(panel.alpha(), 0.0);
  // A merge that empties the graph leaves the energy; the next nodes are a first population.
  panel.mergeGraphData(graphOf({}));
  EXPECT_EQ(panel.alpha(), 0.0);
  EXPECT_FALSE(panel.wantsFrames());
  EXPECT_FALSE(panel.stepSimulation());
  // One node joining a graph that still has nodes would give 0.3. Here none are left, so the
  // energy goes back to 1.
  panel.mergeGraphData(graphOf({"C"}));
  EXPECT_EQ(panel.alpha(), 1.0);
}

TEST_F(GraphPanelModelTest, AnIdenticalMergeKeepsEveryPositionVelocityAndTheEnergy) {
  const auto data = graphOf({"A", "B", "C"}, {{"A", "B"}, {"B", "C"}});
  panel.mergeGraphData(data);
  // The five frames take the energy below 1 and let the engine move the nodes. Without them, a
  // merge that reset everything to its starting state could pass unnoticed.
  for (int i = 0; i < 5; ++i) panel.stepSimulation();
  // A copy, since the merge works on the panel's own list.
  const auto before = panel.nodes();
  const double alpha = panel.alpha();
  ASSERT_LT(alpha, 1.0);
  panel.mergeGraphData(data);
  ASSERT_EQ(panel.nodes().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(panel.nodes()[i], before[i]);
    // Velocities are compared separately, so the test doesn't rely on node equality covering them.
    EXPECT_EQ(panel.nodes()[i].vx, before[i].vx);
    EXPECT_EQ(panel.nodes()[i].vy, before[i].vy);
  }
  EXPECT_EQ(panel.alpha(), alpha);
}

TEST_F(GraphPanelModelTest, OneNewNoteWakesASleepingLayoutAtAThirdOfItsEnergy) {
  panel.mergeGraphData(graphOf({"A", "B"}, {{"A", "B"}}));
  runUntilAsleep();
  // Has to hold before the merge: the rule under test is about a layout already below the floor,
  // and a run stopped by the frame limit would not be.
  ASSERT_LT(panel.alpha(), kAlphaMin);
  panel.mergeGraphData(graphOf({"A", "B", "C"}, {{"A", "B"}}));
  EXPECT_EQ(panel.alpha(), 0.3);
  // Removing nodes never reheats.
  runUntilAsleep();
  // Compared exactly afterwards, so even a small rise in energy on removal would fail.
  const double asleep = panel.alpha();
  panel.mergeGraphData(graphOf({"A", "B"}, {{"A", "B"}}));
  EXPECT_EQ(panel.alpha(), asleep);
}

TEST_F(GraphPanelModelTest, AFrameWithLessThanAPointZeroFiveMovementPerNodeSleeps) {
  struct Case {
    double movement;
    double alphaAfter;
  };
  // Ten nodes share the movement: 0.49 / 10 = 0.049 is below 0.05 and drops the energy to 0, while
  // 0.5 / 10 = 0.05 is not below it, so the frame cools normally and 1 becomes 1 * kAlphaDecay.
  for (const Case c : {Case{0.49, 0.0}, Case{0.5, kAlphaDecay}}) {
    ManualScheduler clock;
    testing::HostLog host;
    testing::TestEngine engine;
    engine.movement = c.movement;
    GraphPanelModel panel(clock, host.host(), engine.engine());
    panel.mergeGraphData(graphOf({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // The frame that sends the layout to sleep still counts as a step; only later ones return
    // false.
    ASSERT_TRUE(panel.stepSimulation());
    EXPECT_DOUBLE_EQ(panel.alpha(), c.alphaAfter) << "movement " << c.movement;
  }
}

TEST_F(GraphPanelModelTest, ASleepingLayoutIsNotSteppedByFramesOrMovedByAResize) {
  panel.mergeGraphData(graphOf({"A", "B", "C"}, {{"A", "B"}}));
  runUntilAsleep();
  const auto asleep = panel.nodes();
  // The engine's own count shows that a refused frame never reaches it, which unchanged positions
  // alone would not prove.
  const int steps = engine.steps;
  panel.canvasResized(900, 700);
  EXPECT_FALSE(panel.wantsFrames());
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(panel.stepSimulation());
  EXPECT_EQ(engine.steps, steps);
  EXPECT_EQ(panel.nodes(), asleep);
}

// The core's own layout on a workspace-sized graph: it comes to rest within the cooling schedule,
// stays at rest, and a drag wakes it until it comes to rest again.
TEST(GraphLayoutSettling, AWorkspaceGraphComesToRestStaysThereAndADragWakesIt) {
  std::vector<std::string> titles;
  for (int i = 0; i < 600; ++i) titles.push_back("Note " + std::to_string(i));
  std::vector<std::pair<std::string, std::string>> links;
  // Note i links to 7i + 1 and 13i + 5 modulo 600, so note 100 links to 101 and 105. Neither
  // formula gives i itself, and the two never agree, so each note has two different targets and no
  // link to itself.
  for (int i = 0; i < 600; ++i) {
    links.push_back({titles[i], titles[(i * 7 + 1) % 600]});
    links.push_back({titles[i], titles[(i * 13 + 5) % 600]});
  }
  ManualScheduler clock;
  testing::HostLog host;
  GraphLayoutEngine engine = coreLayoutEngine();
  // A fixed seed makes the run repeatable, which the frame counts checked below rely on.
  engine.seed = [] { return uint64_t{11}; };
  GraphPanelModel panel(clock, host.host(), engine);
  // Counts the frames that really stepped the layout, so the result can be compared with the
  // length of the cooling schedule.
  auto framesUntilAsleep = [&] {
    int frames = 0;
    while (panel.wantsFrames() && frames < 1000) frames += panel.stepSimulation() ? 1 : 0;
    return frames;
  };
  panel.canvasAppeared(1200, 900, graphOf(titles, links));

  const int settling = framesUntilAsleep();
  // The lower bound catches a layout that falls asleep almost at once through the movement rule,
  // before it has had time to spread.
  EXPECT_GT(settling, 20);
  EXPECT_LE(settling, 458) << "an undisturbed layout is asleep once alpha has cooled from 1 below its floor";
  // A copy of the resting positions, used twice: to show that idle frames change nothing, and
  // later that the drag does.
  const auto rest = panel.nodes();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(panel.stepSimulation());
  EXPECT_EQ(panel.nodes(), rest);

  const VisualNode& held = panel.nodes()[3];
  // Taken before the drag, because the node follows the pointer from then on and `held` refers to
  // the panel's live list.
  const Point from = panel.viewport().screenPoint({held.x, held.y});
  const Point to{from.x + 60, from.y};
  // The press point and the movement arrive in one report: the panel looks for a node at `from`,
  // grabs it and moves it to `to`, with no separate press first.
  panel.dragChanged({from, to, {60, 0}});
  ASSERT_TRUE(panel.wantsFrames());
  ASSERT_TRUE(panel.stepSimulation());
  // Holding a node lifts a sleeping layout to at least 0.3 and keeps it there, so the frame just
  // run has not cooled it below that.
  EXPECT_GE(panel.alpha(), 0.3);
  EXPECT_NE(panel.nodes(), rest) << "the others make way for the moved node";
  panel.dragEnded({from, to, {60, 0}});
  const int resettling = framesUntilAsleep();
  EXPECT_GT(resettling, 0);
  // The limit is 80 frames shorter than the one from full energy, about what cooling from 1 to 0.3
  // takes.
  EXPECT_LE(resettling, 378) << "from a third of the energy";
  EXPECT_FALSE(panel.wantsFrames());
}

TEST_F(GraphPanelModelTest, ACanvasLowerThanThirtyOrNotYetSizedIsNeverStepped) {
  struct Case {
    double width, height;
    bool steps;
  };
  // Both dimensions count: 0x400 is tall enough but has no width, and 300x29.5 just misses the
  // height that 300x30 reaches.
  for (const Case c : {Case{0, 0, false}, Case{300, 29.5, false}, Case{0, 400, false}, Case{300, 30, true}}) {
    ManualScheduler clock;
    testing::HostLog host;
    testing::TestEngine engine;
    GraphPanelModel panel(clock, host.host(), engine.engine());
    panel.canvasAppeared(c.width, c.height, graphOf({"A", "B"}, {{"A", "B"}}));
    EXPECT_EQ(panel.wantsFrames(), c.steps) << c.width << "x" << c.height;
    EXPECT_EQ(panel.stepSimulation(), c.steps) << c.width << "x" << c.height;
    EXPECT_EQ(engine.steps, c.steps ? 1 : 0);
    // Even a held node does not step it.
    const VisualNode* a = panel.node("A");
    // A press on the node's own centre without movement is enough to hold it. On the canvas that
    // may step, this adds a second step to the first; on the others the count stays at 0.
    const Point at = panel.viewport().screenPoint({a->x, a->y});
    panel.dragChanged({at, at, {}});
    panel.stepSimulation();
    EXPECT_EQ(engine.steps, c.steps ? 2 : 0);
  }
}

TEST_F(GraphPanelModelTest, APressGrabsANodeWithinTwentyFourPointsAndPansFromTwentyFive) {
  struct Case {
    double zoom;
    Point pan;
    double offset;  // from the node's centre on screen
    bool grabs;
  };
  // The reach is measured on screen, not in layout units: at zoom 2 an offset of 24 points is only
  // 12 units from the node, yet 25 points already misses it.
  const Case cases[] = {{1, {}, 24, true}, {1, {}, 25, false}, {2, {10, -30}, 24, true}, {2, {10, -30}, 25, false}};
  for (const auto& c : cases) {
    ManualScheduler clock;
    testing::HostLog host;
    testing::TestEngine engine;
    // Pins the node's starting position, so the screen points below can be worked out from (150,
    // 200) without asking the panel where it put it.
    engine.placed = {{"A", {150, 200}}};
    GraphPanelModel panel(clock, host.host(), engine.engine());
    panel.mergeGraphData(graphOf({"A"}));
    panel.magnifyChanged(c.zoom);
    // The first report of a drag decides between grabbing and panning, so this one starts in the
    // corner, out of the node's reach.
    panel.dragChanged({{0, 0}, {0, 0}, {}});  // a pan to the case's offset
    panel.dragChanged({{0, 0}, c.pan, c.pan});
    panel.dragEnded({{0, 0}, c.pan, c.pan});
    // Read after zooming and panning, since both move the node's place on screen.
    const Point node = panel.viewport().screenPoint({150, 200});
    const Point press{node.x, node.y + c.offset};
    panel.dragChanged({press, press, {}});
    EXPECT_EQ(panel.draggedNodeId().has_value(), c.grabs) << "zoom " << c.zoom << " offset " << c.offset;
    EXPECT_EQ(panel.isPanning(), !c.grabs);
    // The held node jumps under the pointer; a pan follows it point for point.
    const Point moved{press.x + 40, press.y + 40};
    panel.dragChanged({press, moved, {40, 40}});
    if (c.grabs) {
      const VisualNode* a = panel.node("A");
      const Point at = panel.viewport().screenPoint({a->x, a->y});
      EXPECT_NEAR(at.x, moved.x, 1e-9);
      EXPECT_NEAR(at.y, moved.y, 1e-9);
    } else {
      // A pan adds to the one before: from (10, -30), a movement of (40, 40) leads to (50, 10).
      EXPECT_EQ(panel.viewport().pan, (Point{c.pan.x + 40, c.pan.y + 40}));
    }
    panel.dragEnded({press, moved, {40, 40}});
    EXPECT_FALSE(panel.draggedNodeId());
    EXPECT_FALSE(panel.isPanning());
    // A movement of (40, 40) is far beyond the click distance, so letting go must not open the
    // note even though the press was on it.
    EXPECT_TRUE(host.opened.empty());
  }
}

TEST_F(GraphPanelModelTest, AHeldNodeIsLetGoAfterMoreThanFourTenthsOfASecondWithoutMovement) {
  engine.placed = {{"A", {150, 200}}, {"B", {100, 100}}};
  panel.mergeGraphData(graphOf({"A", "B"}, {{"A", "B"}}));
  runUntilAsleep();
  // Asked for only after the layout has come to rest, because the frames may have moved the node
  // from where it was placed.
  const Point a = shown("A");
  panel.dragChanged({a, a, {}});
  panel.stepSimulation();
  EXPECT_GE(panel.alpha(), 0.3);  // held: woken, and not cooled
  const double held = panel.alpha();
  // Exactly 400 ms is still held; the limit has to be exceeded, which the one extra millisecond
  // further down does.
  clock.advance(400ms);
  panel.stepSimulation();
  EXPECT_EQ(panel.draggedNodeId(), "A");
  EXPECT_EQ(panel.alpha(), held);
  clock.advance(1ms);
  panel.stepSimulation();
  EXPECT_FALSE(panel.draggedNodeId());
  // The frame that lets the node go already cools, so there is no frame between holding and
  // cooling.
  EXPECT_LT(panel.alpha(), held);  // cooling again
}

TEST_F(GraphPanelModelTest, AShortDragOpensTheNoteOrCreatesAMissingOneAndTheFirstInListOrderWins) {
  engine.placed = {{"B", {150, 200}}, {"A", {160, 200}}, {"Later", {40, 40}}};
  // The question mark makes `Later` a note that doesn't exist yet: its node carries the plain
  // name, and a click on it reaches the host as a creation.
  panel.mergeGraphData(graphOf({"B", "A", "Later?"}, {{"A", "Later"}}));
  struct Case {
    Point press;
    Point translation;
    std::vector<std::string> opened, created;
  };
  // Taken once, before the first case. The clicks shift the held nodes by a few points, which
  // keeps them well within reach of these points in the later cases.
  const Point b = shown("B"), later = shown("Later");
  // A click is a movement shorter than 5 points in a straight line: (3, 3) is about 4.24 long and
  // still clicks, (3, 4) is exactly 5 and does not. The first press lies 5 points from both B and
  // A, so distance cannot decide between them.
  const Case cases[] = {
      {{b.x + 5, b.y}, {4.9, 0}, {"/n/B.md"}, {}},  // both A and B are in range: B comes first
      {later, {3, 3}, {}, {"Later"}},
      {b, {3, 4}, {}, {}},            // exactly 5 points: a drag, not a click
      {{290, 390}, {0, 0}, {}, {}},  // the background opens nothing
  };
  for (const auto& c : cases) {
    // All cases share one host and one panel, so the log has to be emptied or an earlier click
    // would count again.
    host.opened.clear();
    host.created.clear();
    const Point end{c.press.x + c.translation.x, c.press.y + c.translation.y};
    panel.dragChanged({c.press, c.press, {}});
    if (c.press == Point{b.x + 5, b.y}) {
      EXPECT_EQ(panel.draggedNodeId(), "B");
    }
    panel.dragChanged({c.press, end, c.translation});
    panel.dragEnded({c.press, end, c.translation});
    EXPECT_EQ(host.opened, c.opened);
    EXPECT_EQ(host.created, c.created);
  }
}

TEST_F(GraphPanelModelTest, PinchStepsAreTakenAgainstTheLastMagnificationAndClampedAtFour) {
  struct Case {
    std::vector<double> magnifications;
    double zoom;
  };
  // Each step multiplies the zoom by the new magnification over the last one as received, not as
  // clamped. For 0.5, 0.1, 0.2: the zoom is 0.5, then 0.5 * 0.2 = 0.1 is raised to 0.4, then 0.2 /
  // 0.1 = 2 doubles it to 0.8.
  const Case cases[] = {
      {{2.0}, 2.0},
      {{2.0, 3.0, 8.0}, 4.0},       // clamped at 4
      {{2.0, 8.0, 4.0}, 2.0},       // 2 → 4 (clamped) → back by half at once
      {{0.5, 0.1}, 0.4},            // clamped at 0.4
      {{0.5, 0.1, 0.2}, 0.8},
  };
  for (const auto& c : cases) {
    ManualScheduler clock;
    testing::HostLog host;
    GraphPanelModel panel(clock, host.host());
    for (double m : c.magnifications) panel.magnifyChanged(m);
    EXPECT_DOUBLE_EQ(panel.viewport().zoom, c.zoom);
    // The next pinch starts from the zoom reached.
    panel.magnifyEnded();
    panel.magnifyChanged(1.0);
    EXPECT_DOUBLE_EQ(panel.viewport().zoom, c.zoom);
  }
}

// Notes b, c, a in list order; in node order a, b, c.
class GraphKeysTest : public GraphPanelModelTest {
 protected:
  void SetUp() override { panel.mergeGraphData(graphOf({"b", "c", "a"}, {{"a", "b"}})); }
};

TEST_F(GraphKeysTest, TheKeyTable) {
  // The order matters: the value is used as an index into `starts` below. `empty` has no entry
  // there and has to be kept out of the lookup.
  enum Start { none, first, middle, last, empty };
  struct Case {
    GraphKey key;
    KeyModifiers modifiers;
    Start start;
    bool handled;
    std::optional<std::string> focus;  // after the press
    std::vector<std::string> opened = {};
  };
  using K = GraphKey;
  const KeyModifiers plain{}, shift{true, false}, command{false, true};
  const std::optional<std::string> no;
  // Arrows, Home and End stop at the ends and still count as handled, even with no notes. Tab and
  // back-tab return false at the ends, so the key can take focus out of the canvas while the note
  // stays focused. Enter, Space and Escape need a focused note, and the two Command combinations
  // tried are left unhandled.
  const Case cases[] = {
      {K::right, plain, none, true, "a"},   {K::right, plain, first, true, "b"},  {K::right, plain, last, true, "c"},
      {K::down, plain, middle, true, "c"},  {K::left, plain, none, true, "c"},    {K::left, plain, first, true, "a"},
      {K::up, plain, middle, true, "a"},    {K::right, plain, empty, true, no},   {K::left, plain, empty, true, no},
      {K::tab, plain, none, true, "a"},     {K::tab, plain, middle, true, "c"},   {K::tab, plain, last, false, "c"},
      {K::tab, shift, middle, true, "a"},   {K::tab, shift, first, false, "a"},   {K::backTab, shift, first, false, "a"},
      {K::backTab, plain, last, true, "b"}, {K::tab, plain, empty, false, no},    {K::tab, shift, empty, false, no},
      {K::home, plain, last, true, "a"},    {K::end, plain, first, true, "c"},    {K::end, plain, none, true, "c"},
      {K::home, plain, empty, true, no},    {K::enter, plain, middle, true, "b", {"/n/b.md"}},
      {K::space, plain, first, true, "a", {"/n/a.md"}},                          {K::enter, plain, none, false, no},
      {K::space, plain, empty, false, no},  {K::escape, plain, middle, true, no}, {K::escape, plain, none, false, no},
      {K::right, command, first, false, "a"}, {K::enter, command, middle, false, "b"},
      {K::escape, shift, last, true, no},
  };
  for (const auto& c : cases) {
    ManualScheduler clock;
    testing::HostLog host;
    GraphPanelModel panel(clock, host.host());
    if (c.start != empty) panel.mergeGraphData(graphOf({"b", "c", "a"}, {{"a", "b"}}));
    const char* starts[] = {nullptr, "a", "b", "c"};
    if (c.start != none && c.start != empty) panel.focusNode(std::string(starts[c.start]));
    EXPECT_EQ(panel.handleKeyPress(c.key, c.modifiers), c.handled)
        << "key " << static_cast<int>(c.key) << " from " << c.start;
    EXPECT_EQ(panel.focusedNodeId(), c.focus) << "key " << static_cast<int>(c.key) << " from " << c.start;
    EXPECT_EQ(host.opened, c.opened);
  }
}

TEST_F(GraphKeysTest, FocusMovesAreAnnouncedAndBringAnOffCanvasNoteToTheCentre) {
  // With no note focused yet, gaining focus picks the first in node order, a, although b comes
  // first in the list.
  panel.canvasFocusChanged(true);
  EXPECT_EQ(panel.focusedNodeId(), "a");
  ASSERT_EQ(host.announced, (std::vector<std::string>{"a, 1 link"}));
  EXPECT_EQ(panel.canvasHint(), "a, 1 link");
  // Losing the canvas's focus keeps the note focused; gaining it again moves nothing.
  panel.canvasFocusChanged(false);
  panel.canvasFocusChanged(true);
  EXPECT_EQ(panel.focusedNodeId(), "a");
  EXPECT_EQ(host.announced.size(), 1u);

  // A note on the canvas's edge stays where it is; one past it comes to the centre.
  struct Case {
    Point pan;
    Point panAfter;
  };
  const VisualNode* b = panel.node("b");
  // At zoom 1 a node's screen position is its own position plus the pan, so a pan of 300 - bx puts
  // b exactly on the right edge of the 300 by 400 canvas. At 300.5 it is outside, and the pan
  // becomes the one that shows it at (150, 200).
  const double bx = b->x, by = b->y;
  for (const Case c : {Case{{300 - bx, 0}, {300 - bx, 0}}, Case{{300.5 - bx, 0}, {150 - bx, 200 - by}}}) {
    panel.dragChanged({{-100, -100}, {-100, -100}, {}});  // a background pan to the case's offset
    // Pans add up, so the drag covers only the difference between the present pan and the wanted
    // one.
    const Point now = panel.viewport().pan;
    const Point move{c.pan.x - now.x, c.pan.y - now.y};
    panel.dragChanged({{-100, -100}, {-100 + move.x, -100 + move.y}, move});
    panel.dragEnded({{-100, -100}, {-100 + move.x, -100 + move.y}, move});
    panel.focusNode(std::string("b"));
    EXPECT_NEAR(panel.viewport().pan.x, c.panAfter.x, 1e-9);
    EXPECT_NEAR(panel.viewport().pan.y, c.panAfter.y, 1e-9);
  }
}

TEST_F(GraphKeysTest, FocusPassesToTheNextNoteOfTheOldOrderWhenAMergeRemovesItsNote) {
  struct Case {
    std::string focused;
    std::vector<std::string> after;
    std::optional<std::string> focus;
    bool announced;
  };
  // The search follows the old node order a, b, c, not the list order b, c, a. After b comes c,
  // while c is last and leaves no focus even though a and b remain.
  const Case cases[] = {
      {"b", {"b", "c", "a"}, "b", false},  // still there: stays, unannounced
      {"b", {"c", "a"}, "c", true},
      {"a", {"c"}, "c", true},             // skips the removed b too
      {"c", {"a", "b"}, std::nullopt, false},  // nothing after it: no wrap-around
  };
  for (const auto& c : cases) {
    ManualScheduler clock;
    testing::HostLog host;
    GraphPanelModel panel(clock, host.host());
    panel.mergeGraphData(graphOf({"b", "c", "a"}));
    panel.focusNode(c.focused);
    // Focusing the note was itself announced; only what the merge announces should be counted.
    host.announced.clear();
    panel.mergeGraphData(graphOf(c.after));
    EXPECT_EQ(panel.focusedNodeId(), c.focus) << c.focused;
    EXPECT_EQ(host.announced.size(), c.announced ? 1u : 0u) << c.focused;
  }
  // With the focused note gone and no successor, the canvas's hint is the instructions again.
  panel.focusNode(std::string("c"));
  panel.mergeGraphData(graphOf({"a"}));
  EXPECT_EQ(panel.canvasHint(), "Knowledge graph. Use the arrow keys to move between notes and Enter to open one.");
}

TEST_F(GraphPanelModelTest, RecentringGathersTheNodesAndResetsZoomPanAndEnergy) {
  panel.mergeGraphData(graphOf({"A", "B", "C", "D"}, {{"A", "B"}}));
  runUntilAsleep();
  // Moves the zoom away from 1 first, so that the reset has something to undo.
  panel.magnifyChanged(3);
  panel.recenterNodes();
  EXPECT_EQ(panel.alpha(), 1.0);
  EXPECT_EQ(panel.viewport().zoom, 1.0);
  EXPECT_EQ(panel.viewport().pan, (Point{}));
  // Nodes end up within 50 units of the canvas centre on each axis, moving outwards at a tenth of
  // their offset: one at x = 180 gets vx = 3. This lets a gathered graph spread out again.
  for (const auto& n : panel.nodes()) {
    EXPECT_LE(std::abs(n.x - 150), 50);
    EXPECT_LE(std::abs(n.y - 200), 50);
    EXPECT_NEAR(n.vx, 0.1 * (n.x - 150), 1e-9);
    EXPECT_NEAR(n.vy, 0.1 * (n.y - 200), 1e-9);
  }
}

}  // namespace
}  // namespace wren::app

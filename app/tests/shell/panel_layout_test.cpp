/*
 * Checks panel state and layout planning as plain values, without opening a window. The tests set
 * flags on a PanelState, registered() turns those flags into a list of panels with sides and
 * widths, and planLayout() sorts the visible ones into docked or floating for a given window
 * width. Toggle notices, pane names and divider drags are checked on their own.
 */
#include <gtest/gtest.h>

#include "shell/panel_state.hpp"
#include "shell/window_layout.hpp"

namespace wren::app {
namespace {

using Pane = PanelState::ActivePane;

TEST(PanelState, ToggleTable) {
  // Opening a leading panel closes the other two, as the first row shows. Closing one leaves the
  // others alone: in the second row the workspace goes and the timeline stays.
  struct Case {
    bool workspace, graph, timeline;
    Pane pane;
    bool expectWorkspace, expectGraph, expectTimeline;
  } cases[] = {
      {false, true, true, Pane::workspace, true, false, false},
      {true, false, true, Pane::workspace, false, false, true},
      {false, false, false, Pane::graph, false, true, false},
      {true, false, false, Pane::timeline, false, false, true},
  };
  for (const auto& c : cases) {
    PanelState panels;
    panels.setShowingWorkspace(c.workspace);
    panels.setShowingGraph(c.graph);
    panels.setShowingTimeline(c.timeline);
    panels.toggle(c.pane);
    EXPECT_EQ(panels.showingWorkspace(), c.expectWorkspace);
    EXPECT_EQ(panels.showingGraph(), c.expectGraph);
    EXPECT_EQ(panels.showingTimeline(), c.expectTimeline);
  }
  PanelState panels;
  int notices = 0;
  panels.changed.connect([&] { ++notices; });
  panels.setShowingTimeline(true);
  panels.toggle(Pane::aiAssistant);
  EXPECT_TRUE(panels.isAiAssistantOpen());
  EXPECT_TRUE(panels.showingTimeline());
  panels.toggle(Pane::aiAssistant);
  EXPECT_FALSE(panels.isAiAssistantOpen());
  // One notice for showing the timeline and one for each assistant toggle. The assistant opens
  // without closing the timeline.
  EXPECT_EQ(notices, 3);
  notices = 0;
  panels.toggle(Pane::graph);
  EXPECT_EQ(notices, 3) << "each write of the toggle is its own notice";
}

TEST(PanelState, PanesFromRawValues) {
  EXPECT_EQ(PanelState::paneFromRawValue("aiAssistant"), Pane::aiAssistant);
  EXPECT_EQ(PanelState::paneFromRawValue("workspace"), Pane::workspace);
  // Only the whole name matches; a part of one gives no pane.
  EXPECT_FALSE(PanelState::paneFromRawValue("assistant"));
  EXPECT_FALSE(PanelState::paneFromRawValue(""));
}

// The width is start plus dx, or start minus dx when inverted, then clamped: 350 with -40 inverted
// gives 390. The start itself isn't clamped first, so 150 plus 80 gives 230, not 280.
TEST(PanelDivider, ClampsFromTheWidthAtTheStartOfTheDrag) {
  struct Case {
    double start, dx;
    DividerBounds bounds;
    double expected;
  };
  constexpr DividerBounds workspace{200, 400, false}, assistant{220, 500, true}, timeline{220, 500, false};
  const Case cases[] = {
      {240, 50, workspace, 290}, {240, 300, workspace, 400}, {240, -100, workspace, 200}, {350, -40, assistant, 390},
      {150, 20, workspace, 200}, {150, 80, workspace, 230},  {300, 600, timeline, 500},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dividerDragWidth(c.start, c.dx, c.bounds.min, c.bounds.max, c.bounds.inverted), c.expected)
        << c.start << " + " << c.dx;
  }
}

// The panels as a window registers them: three at the leading side, the assistant trailing.
std::vector<LayoutPanel> registered(const PanelState& panels) {
  return {{Pane::workspace, PanelSide::leading, 240, panels.showingWorkspace()},
          {Pane::graph, PanelSide::leading, 280, panels.showingGraph()},
          {Pane::timeline, PanelSide::leading, 300, panels.showingTimeline()},
          {Pane::aiAssistant, PanelSide::trailing, 350, panels.isAiAssistantOpen()}};
}

TEST(WindowLayout, NarrowWindowsFloatTheirPanels) {
  PanelState panels;
  panels.setShowingWorkspace(true);
  // 699 is the last narrow width; 700 below already docks. A floating panel ignores its registered
  // 240 and takes 320, or 255 in a window of 300, which is 85 percent of it.
  auto narrow = planLayout(699, registered(panels));
  EXPECT_TRUE(narrow.narrow);
  EXPECT_TRUE(narrow.leading.empty());
  ASSERT_EQ(narrow.floating.size(), 1u);
  EXPECT_EQ(narrow.floating[0].width, 320);
  EXPECT_FALSE(narrow.floating[0].withDivider);
  EXPECT_DOUBLE_EQ(planLayout(300, registered(panels)).floating[0].width, 255);

  panels.setShowingTimeline(true);
  panels.setAiAssistantOpen(true);
  auto wide = planLayout(700, registered(panels));
  EXPECT_FALSE(wide.narrow);
  // The hidden graph takes no slot, so the timeline comes second.
  ASSERT_EQ(wide.leading.size(), 2u);
  EXPECT_EQ(wide.leading[0].pane, Pane::workspace);
  EXPECT_EQ(wide.leading[0].width, 240);
  EXPECT_EQ(wide.leading[1].pane, Pane::timeline);
  EXPECT_TRUE(wide.leading[1].withDivider);
  ASSERT_EQ(wide.trailing.size(), 1u);
  EXPECT_EQ(wide.trailing[0].width, 350);
  EXPECT_EQ(planLayout(500, registered(panels)).floating.back().pane, Pane::aiAssistant);
}

}  // namespace
}  // namespace wren::app

// A window's graph data and the shown panel it feeds: loads 0.5 s after the last request while
// the panel is shown, the newest only; every completed load refills the panel, so equal data
// after a scope switch still shows; the real session's graph follows the note's commits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "graph/graph_panel_feed.hpp"
#include "graph_support.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using testing::graphOf;
namespace core = wrenfold_core;

class GraphDataModelTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  template <class Done>
  bool waitFor(Done done) {
    return testing::drainUntil(main, done);
  }
  // Loads answer from `answers` by scope and count the calls.
  GraphDataLoader fakeLoader() {
    return [this](core::GraphScope scope) {
      ++calls;
      if (scope == core::GraphScope::workspace && failWorkspace) throw core::WrenError(core::WrenError::Generic{"no"});
      lastScope = scope;
      return scope == core::GraphScope::local ? local : workspace;
    };
  }
  std::vector<std::string> panelIds() const {
    std::vector<std::string> ids;
    for (const auto& n : panel->nodes()) ids.push_back(n.id);
    return ids;
  }

  std::atomic<int> calls{0};
  std::atomic<core::GraphScope> lastScope{core::GraphScope::local};
  bool failWorkspace = false;
  core::GraphData local = graphOf({"A", "B"}, {{"A", "B"}});
  core::GraphData workspace = graphOf({"A", "B", "C"}, {{"A", "B"}});
  std::shared_ptr<EditorViewModel> window = makeModel();
  std::shared_ptr<GraphDataModel> data = GraphDataModel::create({clock, workers, main}, fakeLoader());
  testing::HostLog host;
  std::unique_ptr<GraphPanelModel> panel = std::make_unique<GraphPanelModel>(clock, host.host());
};

TEST_F(GraphDataModelTest, NothingLoadsWhileHiddenAndShowingLoadsAtOnce) {
  data->updateGraphData();
  clock.advance(1s);
  main.drain();
  EXPECT_EQ(calls, 0);
  data->setActive(true);
  clock.advance(0ms);
  ASSERT_TRUE(waitFor([&] { return !data->graphData().nodes.empty(); }));
  EXPECT_EQ(calls, 1);
  // Requests in a burst cost one load, 0.5 s after the last.
  for (int i = 0; i < 4; ++i) {
    data->updateGraphData();
    clock.advance(300ms);
  }
  main.drain();
  EXPECT_EQ(calls, 1);
  clock.advance(200ms);
  ASSERT_TRUE(waitFor([&] { return calls == 2; }));
  // Hiding drops a waiting load.
  data->updateGraphData();
  data->setActive(false);
  clock.advance(1s);
  main.drain();
  EXPECT_EQ(calls, 2);
}

TEST_F(GraphDataModelTest, TwoQuickScopeSwitchesLoadOnceForTheFinalScopeAndAFailureKeepsTheData) {
  int loads = 0;
  data->loaded.connect([&] { ++loads; });
  data->setActive(true);
  clock.advance(0ms);
  ASSERT_TRUE(waitFor([&] { return loads == 1; }));
  data->toggleScope();
  clock.advance(200ms);
  data->toggleScope();
  EXPECT_EQ(data->scope(), core::GraphScope::local);
  clock.advance(500ms);
  ASSERT_TRUE(waitFor([&] { return loads == 2; }));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(lastScope, core::GraphScope::local);

  failWorkspace = true;
  data->toggleScope();
  clock.advance(500ms);
  ASSERT_TRUE(waitFor([&] { return calls == 3; }));
  for (int i = 0; i < 50; ++i) {  // time for a wrongly applied result to arrive
    main.drain();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(data->graphData(), local);
}

TEST_F(GraphDataModelTest, EveryLoadRefillsThePanelEvenWithEqualDataAfterAScopeSwitch) {
  workspace = local;  // the whole workspace is this note's neighbourhood
  GraphPanelFeed feed(*window, *data, *panel);
  data->setActive(true);
  feed.canvasAppeared(300, 400);
  EXPECT_TRUE(panel->nodes().empty());
  clock.advance(0ms);
  ASSERT_TRUE(waitFor([&] { return !panel->nodes().empty(); }));
  EXPECT_EQ(panelIds(), (std::vector<std::string>{"A", "B"}));

  panel->magnifyChanged(2);
  feed.toggleScope();
  EXPECT_TRUE(panel->nodes().empty());
  EXPECT_EQ(panel->viewport().zoom, 1.0);
  clock.advance(500ms);
  ASSERT_TRUE(waitFor([&] { return !panel->nodes().empty(); })) << "equal data fills the emptied panel";
  EXPECT_EQ(lastScope, core::GraphScope::workspace);
  EXPECT_EQ(panel->alpha(), 1.0);
}

TEST_F(GraphDataModelTest, ANewTextOrTitleMergesTheDataHeld) {
  GraphPanelFeed feed(*window, *data, *panel);
  data->setActive(true);
  clock.advance(0ms);
  ASSERT_TRUE(waitFor([&] { return !panel->nodes().empty(); }));
  panel->clearForScopeSwitch();
  window->editorTextDidChange("typed");  // the title gains its bullet, and the text is new
  EXPECT_EQ(panelIds(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(GraphDataModelTest, TheSessionsGraphFollowsTheNotesCommits) {
  const std::string path = notes.write("Start.md", "# Start\n");
  window->openWorkspace(notes.str());
  window->navigate(path);
  settle();
  auto real = GraphDataModel::create({clock, workers, main}, sessionGraphLoader(window->session()));
  real->follow(*window);
  real->setActive(true);
  clock.advance(0ms);
  ASSERT_TRUE(waitFor([&] { return real->graphData().nodes.size() == 1; }));

  window->editorTextDidChange("# Start\nSee [[Elsewhere]].\n");
  clock.advance(150ms);
  settle();
  clock.advance(500ms);
  ASSERT_TRUE(waitFor([&] { return real->graphData().nodes.size() == 2; }));
  const auto& nodes = real->graphData().nodes;
  const auto missing = std::find_if(nodes.begin(), nodes.end(), [](const auto& n) { return !n.exists; });
  ASSERT_NE(missing, nodes.end());
  EXPECT_EQ(missing->title, "Elsewhere");
}

}  // namespace
}  // namespace wren::app

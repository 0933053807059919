// The knowledge-graph panel of a window on the sample folder, under X: the panel fills with the
// folder's notes, its layout comes to rest and then asks for no more frames, a real pointer
// click on a node opens that note, and screenshots of the panel in the light and the dark theme
// show the canvas in the theme's colours with its nodes drawn. The pictures are kept beside this
// test's executable, in "screenshots/graph-panel-light.png" and "screenshots/graph-panel-dark.png".
#include <gtest/gtest.h>

#include <filesystem>

#include "document_window_fixture.hpp"
#include "graph/gtk/graph_panel.hpp"
#include "graph/node_order.hpp"
#include "x11_support.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;
namespace core = wrenfold_core;
using namespace std::chrono_literals;

class GraphPanelGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.graph"); }
  void SetUp() override {
    fs::copy(WREN_SAMPLE_DIR, notes.str(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    window = makeWindow(notes.str() + "/Welcome.md", notes.str());
    window->set_default_size(1200, 760);
    window->present();
    ASSERT_TRUE(testing::spinUntil([&] { return window->get_mapped(); }));
    window->panels().toggle(PanelState::ActivePane::graph);
    ASSERT_TRUE(testing::spinUntil([&] { return panel() != nullptr; }));
  }
  GraphPanel* panel() { return dynamic_cast<GraphPanel*>(window->content().panel(PanelState::ActivePane::graph)); }
  // Where the node titled `title` is on the window's X surface.
  std::optional<std::pair<int, int>> nodePoint(const std::string& title) {
    GraphPanelModel& model = panel()->model();
    for (const auto& n : model.nodes()) {
      if (n.title != title) continue;
      const Point at = model.viewport().screenPoint({n.x, n.y});
      return testing::surfacePoint(panel()->canvas().area(), at.x, at.y);
    }
    return std::nullopt;
  }
  // Polls screenshots until the canvas shows the theme's background and the nodes' ink.
  void expectScreenshot(const std::string& scheme) {
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "screenshots";
    fs::create_directories(folder);
    const fs::path png = folder / ("graph-panel-" + scheme + ".png");
    const core::ThemeTokens tokens = app->appearance().resolvedTheme();
    const testing::Rgb canvas = testing::Rgb::fromHex(tokens.bgTertiary);
    Gtk::Widget& area = panel()->canvas().area();
    std::string why = "no screenshot";
    const bool shown = testing::spinUntil(
        [&] {
          const auto from = testing::surfacePoint(area, 0, 0);
          const auto to = testing::surfacePoint(area, area.get_width(), area.get_height());
          const auto shot = testing::Screenshot::take(*window, png.string());
          if (!shot || !from || !to) return false;
          if (!shot->contains(from->first, from->second, to->first, to->second, canvas)) {
            why = "the canvas does not show " + tokens.bgTertiary;
            return false;
          }
          if (shot->inkIn(from->first, from->second, to->first, to->second, canvas) < 200) {
            why = "no nodes or labels drawn";
            return false;
          }
          return true;
        },
        20s);
    EXPECT_TRUE(shown) << scheme << ": " << why << "; last screenshot " << png;
  }

  std::unique_ptr<DocumentWindow> window;
};

TEST_F(GraphPanelGui, TheSampleFoldersGraphComesToRestAndARealClickOpensTheClickedNote) {
  GraphPanelModel& model = panel()->model();
  ASSERT_TRUE(testing::spinUntil([&] { return model.nodes().size() >= 4; })) << model.nodes().size() << " nodes";
  const VisualNode* missing = nullptr;
  for (const auto& n : model.nodes()) {
    if (!n.exists) missing = &n;
  }
  ASSERT_TRUE(missing) << "the link to a note not written yet is a node";
  EXPECT_EQ(missing->title, "A New Idea");

  // At rest the canvas asks for no frames: nothing is stepped while it sleeps.
  GraphCanvas& canvas = panel()->canvas();
  ASSERT_TRUE(testing::spinUntil([&] { return !canvas.ticking(); }, 30s)) << "the layout never came to rest";
  const uint64_t frames = canvas.framesStepped();
  EXPECT_GT(frames, 0u);
  testing::spinFor(500ms);
  EXPECT_EQ(canvas.framesStepped(), frames);
  EXPECT_FALSE(canvas.ticking());
  EXPECT_EQ(canvas.accessibleLabel(), graphAccessibilitySummary(model.nodes().size(), model.edges().size()));

  app->appearance().setTheme(core::AppTheme{core::AppTheme::Light{}});
  app->refreshResolvedTheme();
  expectScreenshot("light");
  app->appearance().setTheme(core::AppTheme{core::AppTheme::Dark{}});
  app->refreshResolvedTheme();
  expectScreenshot("dark");

  const auto math = nodePoint("Math");
  ASSERT_TRUE(math);
  ASSERT_TRUE(testing::clickAt(*window, math->first, math->second));
  EXPECT_TRUE(testing::spinUntil([&] {
    return fs::path(window->model()->documentPath().value_or("")).filename() == "Math.md";
  })) << "open: " << window->model()->documentPath().value_or("none");
  // The click gave the canvas the keyboard; the first note in node order took the focus.
  EXPECT_TRUE(model.canvasFocused());
  EXPECT_TRUE(model.focusedNodeId());
}

}  // namespace
}  // namespace wren::app

// The window's layout from its panel flags: registered panels stand in the row with their
// dividers, at their stored widths, built anew each time they are shown, and float over the
// editor in a narrow window; a real pointer drag on a divider resizes and stores the width.
#include <adwaita.h>
#include <gtest/gtest.h>

#include "gtk_support.hpp"
#include "shell/gtk/editor_window.hpp"
#include "support/user_defaults.hpp"
#include "temp_dir.hpp"
#include "x11_support.hpp"

namespace wren::app {
namespace {

using Pane = PanelState::ActivePane;

// One application serves the whole suite, while each test gets its own window, defaults file and
// build counts, so no stored width carries over from one test to the next.
class ContentViewGui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::startGtk();
    adw_init();
    // NON_UNIQUE keeps the application from handing over to another running instance with the same
    // id. Registering it starts it up without entering a main loop.
    application = Gtk::Application::create("com.wrenfold.tests.content", Gio::Application::Flags::NON_UNIQUE);
    application->register_application();
  }
  void SetUp() override {
    window = std::make_unique<EditorWindow>(application);
    window->installActions();
    window->content().setUserDefaults(&defaults);
    // Both panels stand on the leading side, the workspace registered first. Their bounds are 200
    // to 400 and 220 to 500, and their widths 240 and 300 when nothing is stored under the key.
    for (const auto& [pane, key] : {std::pair{Pane::workspace, "workspaceSidebarWidth"},
                                    std::pair{Pane::timeline, "timelineSidebarWidth"}}) {
      const DividerBounds bounds = pane == Pane::workspace ? DividerBounds{200, 400, false} : DividerBounds{220, 500, false};
      window->content().registerPanel({pane, PanelSide::leading, bounds, key, pane == Pane::workspace ? 240.0 : 300.0,
                                       pane == Pane::workspace ? "win.toggle-workspace" : "win.toggle-history",
                                       [this, pane = pane] {
                                         ++built[pane];
                                         return std::make_unique<Gtk::Label>("panel");
                                       }});
    }
  }
  void show(int width) {
    window->set_default_size(width, 600);
    window->present();
    // Panels are placed according to the width of the content, so the tests go on only once it has
    // one. A failed assertion here returns from this helper, not from the test that called it.
    ASSERT_TRUE(testing::spinUntil([&] { return window->get_mapped() && window->content().get_width() > 0; }));
  }
  // The widgets of the row's leading side, in order.
  std::vector<Gtk::Widget*> leading() {
    std::vector<Gtk::Widget*> children;
    // The row's first child is the container of the leading side. The pointers are borrowed, so
    // the list has to be fetched again after a panel was shown or hidden.
    Gtk::Widget* side = window->content().row().get_first_child();
    for (Gtk::Widget* child = side->get_first_child(); child; child = child->get_next_sibling()) children.push_back(child);
    return children;
  }

  static inline Glib::RefPtr<Gtk::Application> application;
  // The order of these members matters: defaults takes its path from folder, and the window is
  // given a pointer to defaults. Destruction runs in reverse, so the window goes before the
  // defaults and the defaults before the folder.
  wren::testing::TempDir folder;
  UserDefaults defaults{folder.path() / "defaults.ini"};
  std::unique_ptr<EditorWindow> window;
  std::map<Pane, int> built;
};

TEST_F(ContentViewGui, PanelsStandInTheRowAtTheirStoredWidthsAndAreBuiltAnewWhenShown) {
  show(1100);
  defaults.setNumber("workspaceSidebarWidth", 150);  // outside the bounds: shown as stored
  // These setters leave the other panel alone, so both can stand side by side; toggle closes the
  // other one when it opens a panel.
  window->panels().setShowingWorkspace(true);
  window->panels().setShowingTimeline(true);
  Gtk::Widget* workspace = window->content().panel(Pane::workspace);
  Gtk::Widget* timeline = window->content().panel(Pane::timeline);
  ASSERT_TRUE(workspace && timeline);
  const auto row = leading();
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[0], workspace);
  EXPECT_EQ(row[1]->get_name(), "rt.panel.divider");
  EXPECT_EQ(row[2], timeline);
  EXPECT_EQ(row[3]->get_name(), "rt.panel.divider");
  int width = 0, height = 0;
  workspace->get_size_request(width, height);
  EXPECT_EQ(width, 150);
  timeline->get_size_request(width, height);
  // Nothing is stored for the timeline, so it gets the 300 it was registered with.
  EXPECT_EQ(width, 300);

  window->panels().toggle(Pane::workspace);  // closes it; the timeline stays
  EXPECT_EQ(window->content().panel(Pane::workspace), nullptr);
  // The divider goes with its panel: four widgets become two, the timeline and its own divider.
  EXPECT_EQ(leading().size(), 2u);
  window->panels().toggle(Pane::workspace);  // opens it and closes the timeline
  EXPECT_EQ(built[Pane::workspace], 2) << "a panel shown again is built anew";
  EXPECT_EQ(window->content().panel(Pane::timeline), nullptr);
}

TEST_F(ContentViewGui, DraggingADividerResizesFromTheWidthAtTheStartAndStoresIt) {
  show(1100);
  defaults.setNumber("workspaceSidebarWidth", 150);
  window->panels().setShowingWorkspace(true);
  // The drag starts at the divider's centre, which is known only after it has been given a size.
  ASSERT_TRUE(testing::spinUntil([&] { return leading().size() == 2 && leading()[1]->get_width() > 0; }));
  Gtk::Widget& divider = *leading()[1];
  testing::spinFor(std::chrono::milliseconds(100));
  // The point is taken relative to the window's surface because xdotool is told to move relative
  // to that window.
  const auto start = testing::surfacePoint(divider, divider.get_width() / 2.0, divider.get_height() / 2.0);
  ASSERT_TRUE(start);
  const std::string id = testing::windowXid(*window);
  ASSERT_TRUE(testing::run("xdotool mousemove --window " + id + " " + std::to_string(start->first) + " " +
                           std::to_string(start->second) + " mousedown 1"));
  testing::spinFor(std::chrono::milliseconds(50));
  // Six moves of 10 pixels make 60. The loop runs between them so that the drag is handled as a
  // series of motions, not as one jump.
  for (int step = 0; step < 6; ++step) {
    ASSERT_TRUE(testing::run("xdotool mousemove_relative --sync 10 0"));
    testing::spinFor(std::chrono::milliseconds(30));
  }
  ASSERT_TRUE(testing::run("xdotool mouseup 1"));
  // 150 as stored, 60 to the right: clamped at the first change to the bounds of 200 to 400.
  ASSERT_TRUE(testing::spinUntil([&] { return defaults.number("workspaceSidebarWidth").has_value() &&
                                              *defaults.number("workspaceSidebarWidth") != 150; }));
  // 150 + 60 = 210. Counting from the lower bound of 200 would give 260, and from the registered
  // width of 240 would give 300, so this value proves that the drag starts from the stored width.
  EXPECT_EQ(*defaults.number("workspaceSidebarWidth"), 210);
  int width = 0, height = 0;
  window->content().panel(Pane::workspace)->get_size_request(width, height);
  EXPECT_EQ(width, 210);
}

TEST_F(ContentViewGui, ANarrowWindowFloatsItsPanelsOverTheEditor) {
  show(600);
  window->panels().setShowingWorkspace(true);
  // Whether the window is narrow is settled by layout, so the plan may turn narrow only some time
  // after the panel was shown.
  ASSERT_TRUE(testing::spinUntil([&] { return window->content().plan().narrow; }, std::chrono::seconds(5)))
      << window->content().get_width();
  Gtk::Widget* workspace = window->content().panel(Pane::workspace);
  ASSERT_NE(workspace, nullptr);
  // A floating panel leaves neither itself nor a divider in the row.
  EXPECT_TRUE(leading().empty());
  EXPECT_EQ(workspace->get_parent()->get_parent(), &window->content()) << "in a layer of the overlay";
  int width = 0, height = 0;
  workspace->get_size_request(width, height);
  // Nothing is stored here, so in the row the panel would be 240 wide; floating, it gets 320.
  EXPECT_EQ(width, 320);
}

}  // namespace
}  // namespace wren::app

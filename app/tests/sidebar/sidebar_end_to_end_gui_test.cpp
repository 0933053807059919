// A user's round through a workspace of 2,000 notes under X: the folder opens in the sidebar, a
// typed word finds a note, a click opens it, a wiki link in its preview leads on, the backlinks
// of that note list the notes that link to it, back returns, and today's note opens.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/daily_note_dates.hpp"
#include "shell/gtk/action_installer.hpp"
#include "document_window_fixture.hpp"
#include "sidebar/gtk/sidebar_view.hpp"
#include "sidebar/sidebar_names.hpp"
#include "webkit_support.hpp"
#include "x11_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Gtk::Widget* findVisible(Gtk::Widget& root, const std::function<bool(Gtk::Widget&)>& match) {
  if (match(root)) return &root;
  for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (!child->get_visible()) continue;
    if (Gtk::Widget* found = findVisible(*child, match)) return found;
  }
  return nullptr;
}

Gtk::Label* mappedLabel(Gtk::Widget& root, const std::string& text) {
  return dynamic_cast<Gtk::Label*>(findVisible(root, [&](Gtk::Widget& w) {
    auto* label = dynamic_cast<Gtk::Label*>(&w);
    return label && label->get_text().raw() == text && label->get_mapped();
  }));
}

class SidebarEndToEndGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() {
    startApplication("com.wrenfold.tests.sidebar.e2e");
    installAccelerators(*application);  // the keys of the window's commands, as the app sets them
  }
  void SetUp() override {
    for (int i = 0; i < 2000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "notes/note-%04d.md", i);
      notes.write(name, "# Note " + std::to_string(i) + "\n\nAn ordinary note about topic " + std::to_string(i) + ".\n");
    }
    hub = notes.write("zephyr-hub.md", "# Hub\n\nOn to [[Target]].\n");
    target = notes.write("Target.md", "# Target\n\nArrived.\n");
    notes.write("Linker One.md", "# Linker One\n\nSee [[Target]].\n");
    notes.write("Linker Two.md", "# Linker Two\n\nAlso [[Target]].\n");
  }
  std::string openNote() { return window->model()->documentPath().value_or(""); }
  SidebarView* sidebar() {
    return dynamic_cast<SidebarView*>(window->content().panel(PanelState::ActivePane::workspace));
  }
  std::string preview(const std::string& script) {
    return testing::evaluateToText(window->preview().webView(), script).value_or("");
  }
  // Where a point inside `widget` lands on screen, once layout has stopped moving it.
  static std::optional<std::pair<int, int>> settledPoint(Gtk::Widget& widget, double x = 10, double y = 10) {
    std::pair<int, int> last{-1, -1};
    for (int i = 0; i < 100; ++i) {
      testing::spinFor(100ms);
      const auto point = testing::surfacePoint(widget, x, y);
      if (point && *point == last) return point;
      if (point) last = *point;
    }
    return std::nullopt;
  }
  void click(Gtk::Widget& widget) {
    const auto point = settledPoint(widget);
    ASSERT_TRUE(point);
    ASSERT_TRUE(testing::clickAt(*window, point->first, point->second));
  }
  void clickPreviewLink(const std::string& text) {
    const std::string rect = testing::previewLinkCentreScript(text);
    std::string where;
    ASSERT_TRUE(testing::spinUntil([&] { return !(where = preview(rect)).empty(); })) << "no link " << text;
    const auto point = settledPoint(window->preview().widget(), std::stoi(where), std::stoi(where.substr(where.find(' ') + 1)));
    ASSERT_TRUE(point);
    ASSERT_TRUE(testing::clickAt(*window, point->first, point->second));
  }

  std::string hub, target;
  std::unique_ptr<DocumentWindow> window;
};

TEST_F(SidebarEndToEndGui, SearchClickFollowALinkGoBackAndOpenTodaysNote) {
  window = makeWindow(notes.str() + "/notes/note-0000.md", notes.str());
  window->set_default_size(1200, 760);
  window->present();
  ASSERT_TRUE(testing::spinUntil([&] { return window->get_mapped(); }));
  if (!window->panels().showingWorkspace()) window->panels().toggle(PanelState::ActivePane::workspace);
  window->panels().setViewMode(PanelState::previewOnly);
  ASSERT_TRUE(testing::spinUntil([&] { return sidebar() && sidebar()->tree().rowCount() == 5; }))
      << "the tree's top level: notes/, the hub, the target and the two linkers";
  SidebarView& view = *sidebar();

  Gtk::Entry& field = view.searchField();
  ASSERT_TRUE(testing::xdotool({"windowfocus", "--sync", testing::xWindowId(*window)}));
  click(field);
  ASSERT_TRUE(testing::spinUntil([&] {
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window->gobj()));
    return focus && gtk_widget_is_ancestor(focus, GTK_WIDGET(field.gobj()));
  }));
  ASSERT_TRUE(testing::xtestType("zephyr", 30ms));
  ASSERT_TRUE(testing::spinUntil([&] { return view.workspace().search().resultsQuery() == "zephyr"; }))
      << "typed: '" << field.get_text() << "'";
  Gtk::Label* result = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] { return (result = mappedLabel(view, "zephyr-hub.md")) != nullptr; }))
      << "typed: '" << field.get_text() << "'";
  // Later results can still move the row between finding it and the click landing: a user
  // whose click missed clicks the row again where it now stands.
  bool clicked = false;
  bool opened = false;
  std::pair<int, int> where{};
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    Gtk::Widget* button = mappedLabel(view, "zephyr-hub.md");
    while (button && !dynamic_cast<Gtk::Button*>(button)) button = button->get_parent();
    ASSERT_TRUE(button);
    dynamic_cast<Gtk::Button*>(button)->signal_clicked().connect([&] { clicked = true; });
    const auto point = settledPoint(*button);
    ASSERT_TRUE(point);
    where = *point;
    ASSERT_TRUE(testing::clickAt(*window, where.first, where.second));
    if (testing::spinUntil([&] { return clicked || openNote() == hub; }, 5s)) {
      opened = testing::spinUntil([&] { return openNote() == hub; });
    }
  }
  ASSERT_TRUE(opened) << openNote() << (clicked ? " clicked" : " not clicked") << " at " << where.first << ","
                      << where.second;

  clickPreviewLink("Target");
  ASSERT_TRUE(testing::spinUntil([&] { return openNote() == target; }));

  // With the field emptied the backlinks of the open note show: the three notes linking here.
  click(field);
  ASSERT_TRUE(testing::xtestKey("End"));
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(testing::xtestKey("BackSpace"));
  ASSERT_TRUE(testing::spinUntil([&] { return mappedLabel(view, "Backlinks (3)") != nullptr; }))
      << "field '" << field.get_text() << "', area " << view.mainArea().get_visible_child_name();
  for (const char* title : {"Hub", "Linker One", "Linker Two"}) EXPECT_TRUE(mappedLabel(view, title)) << title;

  // Back, with the window's key (Ctrl+[).
  ASSERT_TRUE(testing::xtestKey("bracketleft", true));
  ASSERT_TRUE(testing::spinUntil([&] { return openNote() == hub; }));

  window->activate_action("win.todays-note");
  const std::string iso = todaysDailyNoteDates().isoDate;
  ASSERT_TRUE(testing::spinUntil([&] { return fs::path(openNote()).filename().string().starts_with(iso); }))
      << openNote();
  EXPECT_TRUE(fs::exists(openNote()));
}

}  // namespace
}  // namespace wren::app

// The workspace sidebar in a real window under X: typed keys search, a click on a result opens
// it, folders fold and unfold (by pointer, their chevrons turning, and by Right and Left), and the
// backlinks of the open note show; the tree follows notes another program writes, moves and
// deletes; each showing starts with an empty search and folded folders; without a folder, Refresh
// says nothing and the folder chooser asks for one. Its look is kept as "screenshots/sidebar.png".
#include <gtest/gtest.h>

#include <filesystem>

#include "dialog_support.hpp"
#include "document_window_fixture.hpp"
#include "sidebar/gtk/sidebar_view.hpp"
#include "shell_script.hpp"
#include "sidebar/sidebar_names.hpp"
#include "x11_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first descendant of `root` (depth first) that `match` accepts.
Gtk::Widget* findWidget(Gtk::Widget& root, const std::function<bool(Gtk::Widget&)>& match) {
  if (match(root)) return &root;
  for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (!child->get_visible()) continue;
    if (Gtk::Widget* found = findWidget(*child, match)) return found;
  }
  return nullptr;
}

Gtk::Widget* named(Gtk::Widget& root, const char* name) {
  return findWidget(root, [name](Gtk::Widget& w) { return w.get_name() == name; });
}

// A visible label with exactly `text` under `root`.
Gtk::Label* labelWith(Gtk::Widget& root, const std::string& text) {
  return dynamic_cast<Gtk::Label*>(findWidget(root, [&](Gtk::Widget& w) {
    auto* label = dynamic_cast<Gtk::Label*>(&w);
    return label && label->get_text().raw() == text && label->get_mapped();
  }));
}

std::string joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const auto& row : rows) text += row + "\n";
  return text;
}

class SidebarGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.sidebar"); }
  void SetUp() override {
    alpha = notes.write("Alpha.md", "# Alpha\n");
    beta = notes.write("Beta.md", "# Beta\nSee [[Alpha]] #garden\n");
    notes.write("projects/Deep.md", "# Deep\n");
    notes.write("projects/inner/Deeper.md", "# Deeper\n");
  }
  SidebarView* sidebar(DocumentWindow& window) {
    return dynamic_cast<SidebarView*>(window.content().panel(PanelState::ActivePane::workspace));
  }
  // Where a point inside `widget` lands on screen, once layout has stopped moving it.
  static std::optional<std::pair<int, int>> settledPoint(Gtk::Widget& widget) {
    std::pair<int, int> last{-1, -1};
    for (int i = 0; i < 100; ++i) {
      testing::spinFor(100ms);
      const auto point = testing::surfacePoint(widget, 10, 10);
      if (point && *point == last) return point;
      if (point) last = *point;
    }
    return std::nullopt;
  }
  std::string openNote(DocumentWindow& window) { return window.model()->documentPath().value_or(""); }
  // The window on the notes folder with its sidebar shown and the tree listed.
  SidebarView& showSidebar(DocumentWindow& window) {
    window.set_default_size(1100, 700);
    window.present();
    EXPECT_TRUE(testing::spinUntil([&] { return window.get_mapped(); }));
    if (!window.panels().showingWorkspace()) window.panels().toggle(PanelState::ActivePane::workspace);
    EXPECT_TRUE(testing::spinUntil([&] { return sidebar(window) != nullptr; }));
    SidebarView& view = *sidebar(window);
    EXPECT_TRUE(testing::spinUntil([&] { return view.tree().rowCount() > 0; }));
    return view;
  }
  std::string at(const std::string& relative) { return (notes.path() / relative).string(); }
  // Runs `script` in another process (sh) inside the notes folder.
  void otherProgram(const std::string& script) {
    ASSERT_EQ(testing::runShellScript("cd '" + notes.str() + "' && " + script), "");
  }

  std::string alpha, beta;
};

TEST_F(SidebarGui, KeysSearchAClickOpensAResultFoldersFoldAndBacklinksShow) {
  auto window = makeWindow(alpha, notes.str());
  window->set_default_size(1100, 700);
  window->present();
  ASSERT_TRUE(testing::spinUntil([&] { return window->get_mapped(); }));
  if (!window->panels().showingWorkspace()) window->panels().toggle(PanelState::ActivePane::workspace);
  ASSERT_TRUE(testing::spinUntil([&] { return sidebar(*window) != nullptr; }));
  SidebarView& view = *sidebar(*window);
  ASSERT_TRUE(testing::spinUntil([&] { return view.tree().rowCount() == 3; }));  // Alpha, Beta, projects
  EXPECT_EQ(view.mainArea().get_visible_child_name(), "tree");

  // Alpha's backlinks (from Beta) and the workspace's tag.
  ASSERT_TRUE(testing::spinUntil([&] { return labelWith(view, "Backlinks (1)") != nullptr; }));
  // The tag index is loaded apart from the backlinks and may come later.
  EXPECT_TRUE(testing::spinUntil([&] { return labelWith(view, "Tags (1)") != nullptr; }));

  // Folders unfold and fold by clicks on their rows; the nested folder comes back unfolded.
  const auto activateRow = [&](const std::string& relative) {
    const auto row = view.tree().rowOf((notes.path() / relative).string());
    ASSERT_TRUE(row) << relative;
    g_signal_emit_by_name(view.tree().list().gobj(), "activate", *row);
  };
  activateRow("projects");
  ASSERT_EQ(view.tree().rowCount(), 5u);  // + inner, Deep.md
  activateRow("projects/inner");
  ASSERT_EQ(view.tree().rowCount(), 6u);
  activateRow("projects");
  EXPECT_EQ(view.tree().rowCount(), 3u);
  activateRow("projects");
  EXPECT_EQ(view.tree().rowCount(), 6u) << "inner stays unfolded inside projects";
  EXPECT_EQ(openNote(*window), alpha) << "a folder click opens nothing";

  // Typed keys search; a click on the result opens it.
  Gtk::Widget* field = named(view, sidebar_names::kSearch);
  ASSERT_TRUE(field);
  ASSERT_TRUE(testing::focusAndClick(*window, *field));
  ASSERT_TRUE(testing::spinUntil([&] {
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window->gobj()));
    return focus && (focus == field->gobj() || gtk_widget_is_ancestor(focus, field->gobj()));
  }));
  ASSERT_TRUE(testing::xtestType("beta", 30ms));
  ASSERT_TRUE(testing::spinUntil([&] { return view.workspace().search().resultsQuery() == "beta"; }));
  ASSERT_TRUE(testing::spinUntil([&] { return labelWith(view, "Files") != nullptr; }))
      << "results for the typed query; field: '" << static_cast<Gtk::Entry*>(field)->get_text() << "', area "
      << view.mainArea().get_visible_child_name();
  EXPECT_EQ(view.mainArea().get_visible_child_name(), "results");
  Gtk::Label* result = labelWith(view, "Beta.md");
  ASSERT_TRUE(result);
  Gtk::Widget* button = result;
  while (button && !dynamic_cast<Gtk::Button*>(button)) button = button->get_parent();
  ASSERT_TRUE(button);
  bool clicked = false;
  dynamic_cast<Gtk::Button*>(button)->signal_clicked().connect([&] { clicked = true; });
  const auto point = settledPoint(*button);
  ASSERT_TRUE(point);
  ASSERT_TRUE(testing::clickAt(*window, point->first, point->second));
  ASSERT_TRUE(testing::spinUntil([&] { return openNote(*window) == beta; }))
      << openNote(*window) << (clicked ? ", clicked" : ", the click missed");

  // The sidebar's look with its results, kept for review.
  const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "screenshots";
  fs::create_directories(folder);
  testing::spinFor(300ms);
  EXPECT_TRUE(testing::Screenshot::take(*window, (folder / "sidebar.png").string()));

  // An emptied field brings the tree back.
  ASSERT_TRUE(testing::focusAndClick(*window, *field));
  ASSERT_TRUE(testing::xtestKey("End"));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(testing::xtestKey("BackSpace"));
  ASSERT_TRUE(testing::spinUntil([&] { return view.mainArea().get_visible_child_name() == "tree"; }));
}

TEST_F(SidebarGui, AWindowWithoutAFolderShowsTheEmptyState) {
  auto window = makeWindow(alpha, std::nullopt);
  window->present();
  ASSERT_TRUE(testing::spinUntil([&] { return window->get_mapped(); }));
  window->panels().toggle(PanelState::ActivePane::workspace);
  ASSERT_TRUE(testing::spinUntil([&] { return sidebar(*window) != nullptr; }));
  SidebarView& view = *sidebar(*window);
  EXPECT_EQ(view.mainArea().get_visible_child_name(), "empty");
  EXPECT_EQ(view.openFolderLabel().get_text(), "Open Folder");

  // With no folder to read again, Refresh says nothing.
  auto* refresh = dynamic_cast<Gtk::Button*>(named(view, sidebar_names::kRefresh));
  ASSERT_TRUE(refresh);
  refresh->activate();
  testing::spinFor(500ms);
  EXPECT_EQ(testing::openDialog(), nullptr) << "no alert for a refresh without a folder";
  EXPECT_EQ(view.mainArea().get_visible_child_name(), "empty");

  auto* button = dynamic_cast<Gtk::Button*>(named(view, sidebar_names::kOpenFolder));
  ASSERT_TRUE(button);
  button->activate();
  GtkWidget* chooser = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] { return (chooser = testing::openFileChooser()) != nullptr; }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Select a folder to open in workspace");
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(accept);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(accept)), "Open Folder");
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(testing::spinUntil([&] { return testing::openFileChooser() == nullptr; }));
  EXPECT_FALSE(window->model()->hasWorkspace()) << "cancelling changes nothing";
}

// How soon the tree follows is the sidebar benchmark's to measure; this shows that it does.
TEST_F(SidebarGui, TheTreeShowsWhatAnotherProgramWritesMovesAndDeletes) {
  auto window = makeWindow(alpha, notes.str());
  SidebarView& view = showSidebar(*window);
  ASSERT_TRUE(testing::spinUntil([&] { return view.tree().rowCount() == 3; }));  // Alpha, Beta, projects
  const auto activateRow = [&](const std::string& relative) {
    const auto row = view.tree().rowOf(at(relative));
    ASSERT_TRUE(row) << relative;
    g_signal_emit_by_name(view.tree().list().gobj(), "activate", *row);
  };
  activateRow("projects");
  ASSERT_TRUE(view.tree().rowOf(at("projects/Deep.md")));
  // From a window at rest: its page is loaded and its note read.
  ASSERT_TRUE(testing::spinUntil([&] { return window->editor().isReady() && !window->model()->documentWorkPending(); },
                                 testing::kWebPageLimit));

  otherProgram("printf '# Fresh\\n#garden #fresh\\n' > Fresh.md && mkdir later && printf x > later/Inside.md"
               " && mv projects/Deep.md projects/Moved.md && rm Beta.md");
  EXPECT_TRUE(testing::spinUntil([&] {
    return view.tree().rowOf(at("Fresh.md")) && view.tree().rowOf(at("projects/Moved.md")) &&
           !view.tree().rowOf(at("projects/Deep.md")) && !view.tree().rowOf(at("Beta.md")) &&
           view.tree().rowOf(at("later"));
  })) << joined(view.tree().shownRows());
  activateRow("later");
  EXPECT_TRUE(view.tree().rowOf(at("later/Inside.md"))) << "a new folder comes with what it holds";
  EXPECT_TRUE(view.tree().rowOf(at("projects/inner"))) << "folders that stay keep their rows";

  // A note written into the new folder afterwards, through the folder's own watch.
  otherProgram("printf x > later/Second.md");
  EXPECT_TRUE(testing::spinUntil([&] { return view.tree().rowOf(at("later/Second.md")).has_value(); }));
  // The tags follow too: Fresh brings a second one.
  EXPECT_TRUE(testing::spinUntil([&] { return labelWith(view, "Tags (2)") != nullptr; }));
}

TEST_F(SidebarGui, EachShowingStartsWithAnEmptySearchAndEveryFolderFolded) {
  auto window = makeWindow(alpha, notes.str());
  SidebarView& first = showSidebar(*window);
  ASSERT_TRUE(testing::spinUntil([&] { return first.tree().rowCount() == 3; }));
  g_signal_emit_by_name(first.tree().list().gobj(), "activate", *first.tree().rowOf(at("projects")));
  ASSERT_EQ(first.tree().rowCount(), 5u);
  first.searchField().set_text("beta");
  ASSERT_EQ(first.mainArea().get_visible_child_name(), "results");

  window->panels().toggle(PanelState::ActivePane::workspace);
  ASSERT_TRUE(testing::spinUntil([&] { return sidebar(*window) == nullptr; }));
  window->panels().toggle(PanelState::ActivePane::workspace);
  ASSERT_TRUE(testing::spinUntil([&] { return sidebar(*window) != nullptr; }));
  SidebarView& again = *sidebar(*window);
  EXPECT_EQ(again.searchField().get_text(), "");
  ASSERT_TRUE(testing::spinUntil([&] { return again.tree().rowCount() > 0; }));
  EXPECT_EQ(again.mainArea().get_visible_child_name(), "tree");
  EXPECT_EQ(again.tree().rowCount(), 3u) << "projects is folded again";
}

TEST_F(SidebarGui, AClickTurnsAFoldersChevronAndRightAndLeftUnfoldAndFoldIt) {
  auto window = makeWindow(alpha, notes.str());
  SidebarView& view = showSidebar(*window);
  ASSERT_TRUE(testing::spinUntil([&] { return view.tree().rowCount() == 3; }));
  // The drawn row of "projects" and whether its chevron is turned down.
  const auto row = [&]() -> Gtk::Widget* {
    return findWidget(view.tree(), [](Gtk::Widget& w) { return w.get_name() == sidebar_names::kTreeRow && labelWith(w, "projects"); });
  };
  const auto turned = [&] {
    Gtk::Widget* chevron = row() ? findWidget(*row(), [](Gtk::Widget& w) { return w.has_css_class("wren-tree-chevron"); }) : nullptr;
    return chevron && chevron->has_css_class("unfolded");
  };
  ASSERT_TRUE(testing::spinUntil([&] { return row() != nullptr; }));
  EXPECT_FALSE(turned());
  const auto point = settledPoint(*row());
  ASSERT_TRUE(point);
  ASSERT_TRUE(testing::clickAt(*window, point->first, point->second));
  ASSERT_TRUE(testing::spinUntil([&] { return view.tree().rowCount() == 5; })) << "the click unfolds it";
  EXPECT_TRUE(testing::spinUntil(turned)) << "and turns its chevron";

  ASSERT_TRUE(testing::xtestKey("Left"));
  ASSERT_TRUE(testing::spinUntil([&] { return view.tree().rowCount() == 3; })) << "Left folds the focused folder";
  EXPECT_FALSE(turned());
  ASSERT_TRUE(testing::xtestKey("Right"));
  ASSERT_TRUE(testing::spinUntil([&] { return view.tree().rowCount() == 5; })) << "Right unfolds it";
  EXPECT_TRUE(turned());
  EXPECT_EQ(openNote(*window), alpha) << "no key opened a note";
}

}  // namespace
}  // namespace wren::app

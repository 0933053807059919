// The workspace tree as its widget shows it: folding hides every row below a folder and unfolding
// brings nested folders back as they were; the folded state follows paths into a rebuilt tree;
// each row is indented one level per depth.
#include <gtest/gtest.h>

#include "gtk_support.hpp"
#include "sidebar/gtk/workspace_tree_view.hpp"
#include "workspace_nodes.hpp"

namespace wren::app {
namespace {

using Rows = std::vector<std::string>;

using testing::file;
using testing::folder;
using testing::sampleTree;

class WorkspaceTreeViewGui : public ::testing::Test {
 protected:
  void SetUp() override {
    window.set_child(view);
    window.set_default_size(300, 400);
    window.present();
  }
  void TearDown() override { window.hide(); }
  // A click on the row showing `path`, as the list reports it.
  void click(const std::string& path) {
    const auto row = view.rowOf("/w/" + path);
    ASSERT_TRUE(row) << path;
    g_signal_emit_by_name(view.list().gobj(), "activate", *row);
  }

  // GTK starts before the widgets below are made.
  bool started = (testing::startGtk(), true);
  ExpandedFolders expanded;
  std::vector<std::string> opened;
  WorkspaceTreeView view{expanded, [this](const std::string& path) { opened.push_back(path); }};
  Gtk::Window window;
};

TEST_F(WorkspaceTreeViewGui, FoldingHidesAllDescendantsAndUnfoldingRestoresNestedFolders) {
  view.setTree(sampleTree());
  EXPECT_EQ(view.shownRows(), (Rows{"a", "top.md"})) << "the root has no row";
  click("a");
  click("a/b");
  EXPECT_EQ(view.shownRows(), (Rows{"a", " a/b", "  a/b/c.md", " a/a.md", "top.md"}));
  click("a");
  EXPECT_EQ(view.shownRows(), (Rows{"a", "top.md"}));
  click("a");
  EXPECT_EQ(view.shownRows(), (Rows{"a", " a/b", "  a/b/c.md", " a/a.md", "top.md"})) << "b stays unfolded inside a";
  EXPECT_TRUE(opened.empty()) << "a folder click opens nothing";
  click("a/b/c.md");
  EXPECT_EQ(opened, Rows{"/w/a/b/c.md"});
}

TEST_F(WorkspaceTreeViewGui, ExpansionFollowsPathsIntoARebuiltTree) {
  view.setTree(sampleTree());
  click("a");
  // A refresh brings a new tree: a new folder, and "a" with another file.
  view.setTree(folder("", {folder("a", {file("a/new.md")}), folder("z", {file("z/z.md")})}));
  EXPECT_EQ(view.shownRows(), (Rows{"a", " a/new.md", "z"}));
  view.setTree(std::nullopt);
  EXPECT_TRUE(view.shownRows().empty());
}

}  // namespace
}  // namespace wren::app

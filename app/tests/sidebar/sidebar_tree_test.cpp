// The sidebar's main-area choice, its tree's folding by absolute path, and its file icons.
#include <gtest/gtest.h>

#include "sidebar/expanded_folders.hpp"
#include "sidebar/file_icon.hpp"
#include "sidebar/main_area.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;

core::WorkspaceNode file(const std::string& path) {
  return {path.substr(path.rfind('/') + 1), "/w/" + path, path, false, {}};
}
core::WorkspaceNode folder(const std::string& path, std::vector<core::WorkspaceNode> children) {
  return {path.substr(path.rfind('/') + 1), "/w/" + path, path, true, std::move(children)};
}

// a/ (b/ (c.md), a.md), top.md
core::WorkspaceNode sampleTree() {
  return folder("", {folder("a", {folder("a/b", {file("a/b/c.md")}), file("a/a.md")}), file("top.md")});
}

std::vector<std::string> shown(const core::WorkspaceNode& root, const ExpandedFolders& expanded) {
  std::vector<std::string> rows;
  for (const auto& row : visibleTreeRows(root, expanded)) {
    rows.push_back(std::string(static_cast<size_t>(row.depth), ' ') + row.node->relativePath);
  }
  return rows;
}

TEST(SidebarMainArea, TheFirstCaseThatHoldsDecides) {
  struct Case {
    bool tagSelected;
    const char* search;
    bool hasTree;
    SidebarMainArea expected;
  };
  const Case cases[] = {
      {true, "abc", true, SidebarMainArea::tagFiles},
      {true, "", false, SidebarMainArea::tagFiles},  // a tag no file carries still wins
      {false, "abc", true, SidebarMainArea::searchResults},
      {false, "abc", false, SidebarMainArea::searchResults},
      {false, "", true, SidebarMainArea::tree},
      {false, "", false, SidebarMainArea::empty},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseMainArea(c.tagSelected, c.search, c.hasTree), c.expected)
        << c.tagSelected << " '" << c.search << "' " << c.hasTree;
  }
}

TEST(SidebarTree, FoldingHidesAllDescendantsAndUnfoldingRestoresNestedFolders) {
  const auto root = sampleTree();
  ExpandedFolders expanded;
  EXPECT_EQ(shown(root, expanded), (std::vector<std::string>{"a", "top.md"})) << "the root has no row";

  const auto& a = root.children[0];
  const auto& b = a.children[0];
  activateTreeRow(a, expanded);
  activateTreeRow(b, expanded);
  EXPECT_EQ(shown(root, expanded), (std::vector<std::string>{"a", " a/b", "  a/b/c.md", " a/a.md", "top.md"}));

  activateTreeRow(a, expanded);
  EXPECT_EQ(shown(root, expanded), (std::vector<std::string>{"a", "top.md"}));
  activateTreeRow(a, expanded);
  EXPECT_EQ(shown(root, expanded), (std::vector<std::string>{"a", " a/b", "  a/b/c.md", " a/a.md", "top.md"}))
      << "b stays unfolded inside a";
}

TEST(SidebarTree, ExpansionFollowsPathsIntoARebuiltTree) {
  ExpandedFolders expanded;
  {
    const auto before = sampleTree();
    activateTreeRow(before.children[0], expanded);
  }
  // A refresh brings a new tree: a new folder, and "a" with another file.
  const auto after = folder("", {folder("a", {file("a/new.md")}), folder("z", {file("z/z.md")})});
  EXPECT_EQ(shown(after, expanded), (std::vector<std::string>{"a", " a/new.md", "z"}));
}

TEST(SidebarTree, AFolderClickNeverReportsAFileAndAnEmptyFolderStillToggles) {
  ExpandedFolders expanded;
  const auto empty = folder("empty", {});
  EXPECT_EQ(activateTreeRow(empty, expanded), std::nullopt);
  EXPECT_TRUE(expanded.contains("/w/empty"));
  EXPECT_EQ(activateTreeRow(empty, expanded), std::nullopt);
  EXPECT_FALSE(expanded.contains("/w/empty"));
  EXPECT_EQ(activateTreeRow(file("a/a.md"), expanded), "/w/a/a.md");
}

TEST(SidebarFileIcon, ChosenOnTheLowerCasedName) {
  EXPECT_EQ(fileIconFor("README.md"), FileIcon::readme);
  EXPECT_EQ(fileIconFor("readme.MD"), FileIcon::readme);
  EXPECT_EQ(fileIconFor("notes.MD"), FileIcon::markdown);
  EXPECT_EQ(fileIconFor("a.markdown"), FileIcon::plain);
  EXPECT_EQ(fileIconFor("diagram.svg"), FileIcon::plain);
  EXPECT_EQ(fileIconFor("readme.md.txt"), FileIcon::plain);
}

}  // namespace
}  // namespace wren::app

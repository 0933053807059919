// The sidebar's main-area choice, a tree click's folding by absolute path, and its file icons.
#include <gtest/gtest.h>

#include "sidebar/expanded_folders.hpp"
#include "sidebar/file_icon.hpp"
#include "sidebar/main_area.hpp"
#include "workspace_nodes.hpp"

namespace wren::app {
namespace {

using testing::file;
using testing::folder;

TEST(SidebarMainArea, TheFirstCaseThatHoldsDecides) {
  // `hasTree` matters only in the rows where no tag is selected and the search is empty.
  struct Case {
    bool tagSelected;
    const char* search;
    bool hasTree;
    SidebarMainArea expected;
  };
  // The order is tag, then search text, then tree. The first row sets all three and expects the
  // tag's files; dropping the tag gives the results, and dropping the search too gives the tree.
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

// The return value tells the caller what to open: a path for a file, nothing for a folder. A
// folder's only effect is on `expanded`, so the same click run twice must leave the set as it
// began.
TEST(SidebarTree, AFolderClickNeverReportsAFileAndAnEmptyFolderStillToggles) {
  ExpandedFolders expanded;
  // A folder without children has no rows to reveal, so the set is the only place where its
  // toggling can be seen.
  const auto empty = folder("empty", {});
  EXPECT_EQ(activateTreeRow(empty, expanded), std::nullopt);
  EXPECT_TRUE(expanded.contains("/w/empty"));
  EXPECT_EQ(activateTreeRow(empty, expanded), std::nullopt);
  EXPECT_FALSE(expanded.contains("/w/empty"));
  // The file's path comes back even though its parent "/w/a" was never unfolded: activation looks
  // at the row's node, not at its ancestors.
  EXPECT_EQ(activateTreeRow(file("a/a.md"), expanded), "/w/a/a.md");
}

// Case is ignored for the name and the extension alike, and the name is matched to its end:
// "readme.md.txt" starts like a readme but ends in another extension, so it gets the plain icon.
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

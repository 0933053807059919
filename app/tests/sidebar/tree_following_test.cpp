// The tree kept in step one folder at a time: a folder's new listing takes its place while the
// folders that stay keep what they held.
#include <gtest/gtest.h>

#include "sidebar/tree_following.hpp"
#include "workspace_nodes.hpp"

namespace wren::app {
namespace {

using testing::file;
using testing::folder;
using testing::sampleTree;

TEST(TreeFollowing, FoldersAreTheRootAndEveryFolderBelowIt) {
  EXPECT_EQ(folderPaths(sampleTree()), (std::set<std::string>{"/w", "/w/a", "/w/a/b"}));
}

TEST(TreeFollowing, AListingReplacesItsFolderAndFoldersThatStayKeepTheirChildren) {
  auto tree = sampleTree();
  // "a" read again: a.md gone, new.md and a new folder read whole; "b" listed empty as known.
  FolderListing listing{"/w/a",
                        folder("a", {folder("a/b", {}), folder("a/n", {file("a/n/in.md")}), file("a/new.md")}),
                        {"/w/a/n"}};
  ASSERT_TRUE(applyListing(tree, std::move(listing)));
  EXPECT_EQ(tree, folder("", {folder("a", {folder("a/b", {file("a/b/c.md")}), folder("a/n", {file("a/n/in.md")}),
                                           file("a/new.md")}),
                              file("top.md")}));
}

TEST(TreeFollowing, AFolderReadWholeTakesItsNewChildrenEvenWhenEmpty) {
  auto tree = sampleTree();
  // "b" deleted and made again, empty: the root's listing names it read whole.
  ASSERT_TRUE(applyListing(tree, {"/w", folder("", {folder("a", {}), file("top.md")}), {}}));
  ASSERT_TRUE(applyListing(tree, {"/w/a", folder("a", {folder("a/b", {}), file("a/a.md")}), {"/w/a/b"}}));
  EXPECT_EQ(tree, folder("", {folder("a", {folder("a/b", {}), file("a/a.md")}), file("top.md")}));
}

TEST(TreeFollowing, AListingForAFolderTheTreeDoesNotHoldChangesNothing) {
  auto tree = sampleTree();
  EXPECT_FALSE(applyListing(tree, {"/w/gone", folder("gone", {file("gone/x.md")}), {}}));
  EXPECT_FALSE(applyListing(tree, {"/w/top.md", folder("top.md", {}), {}})) << "a file is no folder";
  EXPECT_EQ(tree, sampleTree());
}

}  // namespace
}  // namespace wren::app

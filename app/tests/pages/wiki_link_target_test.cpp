/*
 * Checks how the text of a wiki link is turned into an action: open a note here, open a file
 * externally, create a note, refuse, or do nothing. The cases run against real files and symbolic
 * links in temporary folders, because the outcome depends on what exists on disk and where its
 * real path lies. Besides the text, the resolver takes the open file, the workspace root and a
 * list of known files, and the first two may be absent. The last test covers the function that
 * flattens a workspace tree into a list of file paths.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.hpp"
#include "pages/wiki_link_target.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;
using Kind = WikiLinkAction::Kind;

// The open file is in sub/, so "Note" finds sub/Note.md before the Note.md at the root. Text is
// trimmed and percent-decoded before it is judged: "%2e%2e/Other" becomes "../Other" and is
// refused. Two dots are refused even inside a name, as in "a..b".
TEST(WikiLinkTarget, Table) {
  wren::testing::TempDir tmp;
  const std::string root = tmp.str();
  const std::string open = tmp.write("sub/Current.md", "x");
  tmp.write("sub/Note.md", "beside");
  tmp.write("Note.md", "root");
  tmp.write("Note One.md", "x");
  tmp.write("Folder/Note.md", "x");
  tmp.write("sub/photo.png", "x");
  tmp.write("Upper.MD", "x");
  tmp.write("b/Deep.md", "x");
  tmp.write("a/Deep.md", "x");
  tmp.write(".hidden/Secret.md", "x");
  tmp.write("elsewhere/Escape.md", "x");
  // The folder "out" looks like part of sub/ but really lies in elsewhere/, which is still inside
  // the root. "out/Escape" is refused all the same.
  fs::create_symlink(tmp.path() / "elsewhere", tmp.path() / "sub" / "out");
  wren::testing::TempDir outside;
  fs::create_symlink(outside.write("secret.md", "x"), tmp.path() / "sub" / "Linked.md");
  fs::create_symlink(outside.write("secret.png", "x"), tmp.path() / "sub" / "linked.png");
  // Deep.md is neither beside the open file nor at the root, so it is found through this list. b/
  // is put before a/ to show that the choice of a/Deep.md does not follow the list's order.
  const std::vector<std::string> files = {root + "/b/Deep.md", root + "/a/Deep.md", root + "/Note.md"};

  // An expected value of {} is the default action, given for blank text, a bare "#Heading" and a
  // missing file that is not a note. For a missing note only the last part of the path is kept:
  // "Folder/New" creates "New".
  struct Case {
    const char* target;
    WikiLinkAction expected;
  } cases[] = {
      {"Note", {Kind::openHere, root + "/sub/Note.md"}},
      {"Note#Heading", {Kind::openHere, root + "/sub/Note.md"}},
      {"Note%20One", {Kind::openHere, root + "/Note One.md"}},
      {"  Note One\t", {Kind::openHere, root + "/Note One.md"}},
      {"../Other", {Kind::refuse, std::string(kTraversalRefused)}},
      {"a..b", {Kind::refuse, std::string(kTraversalRefused)}},
      {"%2e%2e/Other", {Kind::refuse, std::string(kTraversalRefused)}},
      {".hidden/Secret", {Kind::refuse, std::string(kTraversalRefused)}},
      {"\\Folder\\Note", {Kind::openHere, root + "/Folder/Note.md"}},
      {"./Folder/Note", {Kind::openHere, root + "/Folder/Note.md"}},
      {"/Folder/Note", {Kind::openHere, root + "/Folder/Note.md"}},
      {"photo.png", {Kind::openExternally, root + "/sub/photo.png"}},
      {"absent.png", {}},
      {"Upper.MD", {Kind::openHere, root + "/Upper.MD"}},
      {"Deep", {Kind::openHere, root + "/a/Deep.md"}},
      {"Missing Note", {Kind::createNote, "Missing Note"}},
      {"Folder/New", {Kind::createNote, "New"}},
      {"out/Escape", {Kind::refuse, std::string(kTraversalRefused)}},  // its real path leaves sub/
      {"Linked", {Kind::refuse, std::string(kTraversalRefused)}},      // a note linked to outside
      {"linked.png", {Kind::refuse, std::string(kTraversalRefused)}},
      {"No%00te", {Kind::refuse, std::string(kControlRefused)}},
      {"No\x01te", {Kind::refuse, std::string(kControlRefused)}},
      {"No%0Ate", {Kind::refuse, std::string(kControlRefused)}},
      {"No\u0085te", {Kind::refuse, std::string(kControlRefused)}},
      {"", {}},
      {" \t ", {}},
      {"#Heading", {}},
      {"No\u200Bte", {Kind::openHere, root + "/sub/Note.md"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolveWikiLinkTarget(c.target, open, root, files), c.expected) << c.target;
  }
}

TEST(WikiLinkTarget, WithoutAnOpenFileOnlyTheWorkspaceIsSearched) {
  wren::testing::TempDir tmp;
  tmp.write("Note.md", "x");
  EXPECT_EQ(resolveWikiLinkTarget("Note", std::nullopt, tmp.str(), {}),
            (WikiLinkAction{Kind::openHere, tmp.str() + "/Note.md"}));
  // With neither an open file nor a workspace there is nowhere to look, so even a plain name
  // becomes a note to create.
  EXPECT_EQ(resolveWikiLinkTarget("Note", std::nullopt, std::nullopt, {}), (WikiLinkAction{Kind::createNote, "Note"}));
}

TEST(WorkspaceFilePaths, EveryFileOnceInTreeOrderAndNoFolder) {
  using wrenfold_core::WorkspaceNode;
  const auto file = [](std::string path) { return WorkspaceNode{"", std::move(path), "", false, {}}; };
  const auto folder = [](std::string path, std::vector<WorkspaceNode> children) {
    return WorkspaceNode{"", std::move(path), "", true, std::move(children)};
  };
  const WorkspaceNode tree = folder("/w", {folder("/w/b", {file("/w/b/2.md"), folder("/w/b/c", {file("/w/b/c/3.md")})}),
                                           file("/w/1.md"), folder("/w/empty", {})});
  EXPECT_EQ(workspaceFilePaths(tree), (std::vector<std::string>{"/w/b/2.md", "/w/b/c/3.md", "/w/1.md"}));
  // A root that is itself a file is listed; no tree at all gives an empty list.
  EXPECT_EQ(workspaceFilePaths(file("/w/only.md")), (std::vector<std::string>{"/w/only.md"}));
  EXPECT_TRUE(workspaceFilePaths(std::nullopt).empty());
}

}  // namespace
}  // namespace wren::app

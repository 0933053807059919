// The change-summary input over real shadow repositories.
#include <gtest/gtest.h>

#include <fstream>

#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "workspace_fixture.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using wren::testing::generic_message;
using wren::testing::git;

// Adds the commit id form that diff_summary_input takes: the hash, then # and the folder, so a
// commit of the root folder ends in a bare #.
class DiffSummaryTest : public wren::testing::WorkspaceFixture {
 protected:
  // The folder's commit as the timeline names it.
  std::string composite(const std::string& folder, int64_t time) const { return commit(folder, time) + "#" + folder; }
};

TEST_F(DiffSummaryTest, TwentyFilesGetAFullDiffAndMoreAList) {
  // Both sides of the limit: 20 files still get patches, 21 get only names.
  for (size_t files : {20u, 21u}) {
    // Resets all 30 files, because the second round finds the first 20 changed by the first.
    // Numbering from 10 keeps the names at two digits, so name order equals number order in the
    // expected list.
    for (size_t i = 0; i < 30; ++i) write("n" + std::to_string(10 + i) + ".md", "old\n");
    std::string from = composite("", 100);
    // Replacing a one-line file counts as one insertion and one deletion, which is why both totals
    // equal the number of files. The files left alone must not be counted.
    for (size_t i = 0; i < files; ++i) write("n" + std::to_string(10 + i) + ".md", "new " + std::to_string(files) + "\n");
    std::string to = composite("", 200);
    auto input = service.diff_summary_input(root.string(), from, to);
    EXPECT_EQ(input.files_changed, files);
    EXPECT_EQ(input.insertions, files);
    EXPECT_EQ(input.deletions, files);
    EXPECT_EQ(input.truncated, files > 20);
    if (files == 20) {
      EXPECT_NE(input.unified_diff.find("diff --git a/n10.md b/n10.md\n"), std::string::npos);
      EXPECT_NE(input.unified_diff.find("-old\n+new 20\n"), std::string::npos);
    } else {
      std::string expected = "21 files changed (too many to include a full diff):\n";
      for (size_t i = 0; i < files; ++i) expected += "n" + std::to_string(10 + i) + ".md\n";
      EXPECT_EQ(input.unified_diff, expected);
    }
  }
}

// With its plus signs each patch takes about 42,900 bytes, so two make about 86,000 and fit under
// 100,000, while a third would reach about 129,000.
TEST_F(DiffSummaryTest, PatchTextStopsAfterTheLastWholePatchThatFits) {
  std::string lines;
  for (int i = 0; i < 4000; ++i) lines += "line " + std::to_string(i) + "\n";  // about 40,000 bytes
  // The files are committed empty first, so the second commit changes existing files and deletes
  // no lines.
  for (const char* name : {"a.md", "b.md", "c.md"}) write(name, "");
  std::string from = composite("", 100);
  for (const char* name : {"a.md", "b.md", "c.md"}) write(name, lines);
  std::string to = composite("", 200);
  auto input = service.diff_summary_input(root.string(), from, to);
  EXPECT_TRUE(input.truncated);
  EXPECT_EQ(input.files_changed, 3u);
  // The totals cover the whole change, 3 times 4000 lines, although the patch of c.md is left out.
  EXPECT_EQ(input.insertions, 12000u);
  EXPECT_LE(input.unified_diff.size(), 100'000u);
  EXPECT_NE(input.unified_diff.find("+++ b/b.md\n"), std::string::npos);
  EXPECT_EQ(input.unified_diff.find("c.md"), std::string::npos);
  // The text ends with the last line of b.md's patch: no part of the next patch and no closing
  // notice follows.
  EXPECT_TRUE(input.unified_diff.ends_with("+line 3999\n"));
  // The same patches as git prints them, apart from its abbreviated blob ids.
  std::string by_git = git(root, "--git-dir='" + service.shadow_dir_for(root).string() + "/.git' diff " +
                                     from.substr(0, 40) + " " + to.substr(0, 40) + " -- a.md b.md").out;
  // Only the lengths are compared, so the abbreviated ids may differ in their digits but not in
  // how many they have.
  EXPECT_EQ(input.unified_diff.size(), by_git.size());
}

TEST_F(DiffSummaryTest, UncommittedEditsAndRefusals) {
  write("a.md", "one\n");
  write("notes/b.md", "b\n");
  std::string from = composite("", 100);
  std::string other = composite("notes", 100);
  // Written after the commit and never committed; with no second commit given, the summary
  // compares against the files as they are now.
  write("a.md", "one\ntwo\n");
  auto input = service.diff_summary_input(root.string(), from, std::nullopt);
  EXPECT_EQ(input.files_changed, 1u);
  EXPECT_EQ(input.insertions, 1u);
  EXPECT_NE(input.unified_diff.find(" one\n+two\n"), std::string::npos);
  EXPECT_FALSE(input.truncated);

  EXPECT_EQ(generic_message([&] { service.diff_summary_input(root.string(), from, other); }),
            "from_commit and to_commit must be in the same folder");
  EXPECT_EQ(generic_message([&] { service.diff_summary_input(root.string(), "nohash", std::nullopt); }),
            "Malformed workspace commit id");
  // The hash is a real one here, so the refusal comes from the folder part alone.
  EXPECT_EQ(generic_message([&] { service.diff_summary_input(root.string(), from.substr(0, 40) + "#..", std::nullopt); }),
            "Workspace commit id escapes the workspace: ..");
  // Forty hex digits are well formed, so this gets past the id check and fails at the lookup. Only
  // the start of the message is compared.
  EXPECT_EQ(generic_message([&] { service.diff_summary_input(root.string(), std::string(40, 'd') + "#", std::nullopt); })
                .rfind("Commit not found: ", 0),
            0u);
}

}  // namespace
}  // namespace wren::git_service

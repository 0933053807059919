// Conflicting versions kept beside a note, never replacing a file.
#include <gtest/gtest.h>

#include <filesystem>

#include "folder_sync_fixture.hpp"
#include "sync/folder_sync_conflicts.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;

// The search for a free name starts with no number and then counts from 2, passing over names
// already in the folder, so neither an earlier kept copy nor the user's own file is overwritten.
TEST(FolderSyncConflicts, CopiesAreNamedAfterTheComputerAndNeverReplaceAFile) {
  wren::testing::TempDir folder;
  const std::string plan = folder.write("Plan.md", "mine");
  folder.write("Plan (from Studio) 2.md", "someone's file");
  // A taken "2" does not matter while the unnumbered name is still free.
  EXPECT_EQ(keepBeside(plan, "Studio", "v1"), "Plan (from Studio).md");
  // The first call used up the unnumbered name and "2" belongs to someone else, so the second copy
  // lands on 3.
  EXPECT_EQ(keepBeside(plan, "Studio", "v2"), "Plan (from Studio) 3.md");
  EXPECT_EQ(wren::testing::read_all(folder.file("Plan (from Studio) 2.md")), "someone's file");
  EXPECT_EQ(wren::testing::read_all(folder.file("Plan (from Studio) 3.md")), "v2");
  // A file without an extension gets the suffix at the very end, and an empty computer name falls
  // back to "another device".
  const std::string notes = folder.write("Notes", "x");
  EXPECT_EQ(keepBeside(notes, "", "v"), "Notes (from another device)");
}

TEST(FolderSyncConflicts, TheComputerNameIsCleanedBeforeItJoinsAFileName) {
  // Slashes and leading dots are dropped, so the result is a single name and not a path.
  EXPECT_EQ(cleanComputerName("../../etc/passwd"), "etcpasswd");
  EXPECT_EQ(cleanComputerName("..hidden"), "hidden");
  EXPECT_EQ(cleanComputerName("Mac\nBook\x7f"), "MacBook");
  // Nothing is left once the slashes and the space are gone, so the fallback name is used.
  EXPECT_EQ(cleanComputerName("/// "), "another device");
  EXPECT_EQ(cleanComputerName(std::string(100, 'x')).size(), 64u);
  // The limit is 64 bytes. Here 63 letters and a two-byte character make 65, and cutting at 64
  // would leave half of that character, so it is dropped whole and 63 bytes remain.
  EXPECT_EQ(cleanComputerName(std::string(63, 'x') + "\xc3\xa9"), std::string(63, 'x')) << "no cut character";
  wren::testing::TempDir folder;
  const std::string plan = folder.write("Plan.md", "mine");
  // Cleaning happens inside keepBeside() too: joined as given, "../Plan" would point out of the
  // note's folder.
  EXPECT_EQ(keepBeside(plan, "../Plan", "v"), "Plan (from Plan).md");
  EXPECT_TRUE(fs::exists(folder.path() / "Plan (from Plan).md"));
}

class ProviderConflictTest : public ::testing::Test, public testing::FolderSyncFixture {};

TEST_F(ProviderConflictTest, KeptCopiesAreListedPerFileUntilDismissed) {
  auto model = makeModel();
  model->setWorkspaceRoot(workspace.str());
  const std::string x = workspace.write("X.md", "mine");
  // Both calls concern one note, so they make one entry whose keptAs grows in the order the copies
  // were kept.
  model->keepConflictVersion(x, "Mac", "a");
  model->keepConflictVersion(x, "Mac", "b");
  ASSERT_EQ(model->providerConflicts().size(), 1u);
  EXPECT_EQ(model->providerConflicts()[0].keptAs, (std::vector<std::string>{"X (from Mac).md", "X (from Mac) 2.md"}));
  model->dismissProviderConflicts();
  EXPECT_TRUE(model->providerConflicts().empty());
  EXPECT_TRUE(fs::exists(workspace.path() / "X (from Mac) 2.md")) << "the copies stay";
}

TEST_F(ProviderConflictTest, ACopyThatCannotBeWrittenIsReported) {
  auto model = makeModel();
  model->setWorkspaceRoot(workspace.str());
  // The folder "missing" does not exist, so the copy cannot be written. The list stays empty, and
  // the error text names the note.
  model->keepConflictVersion(workspace.str() + "/missing/X.md", "Mac", "a");
  EXPECT_TRUE(model->providerConflicts().empty());
  EXPECT_NE(model->errorMessage().value_or("").find("X.md was changed on two devices"), std::string::npos);
}

TEST_F(ProviderConflictTest, CopiesProvidersMadeBesideANoteAreListed) {
  auto model = makeModel();
  model->setWorkspaceRoot(workspace.str());
  const std::string plan = workspace.write("Plan.md", "mine");
  model->noticeProviderConflicts(plan);
  EXPECT_TRUE(model->providerConflicts().empty()) << "no copies, no entry";
  // The first three names are copies of Plan.md. The others come close but must not match: a
  // bracket without the conflict wording, a different extension, and a note whose name merely
  // begins with "Plan".
  for (const char* name : {"Plan.sync-conflict-20261201-101500-ABCDEFG.md", "Plan (conflicted copy 2026-12-01 101500).md",
                           "Plan (Studio's conflicted copy 2026-12-01).md", "Plan (notes).md", "Plan.md.bak",
                           "Planning (conflicted copy 2026-12-01).md"})
    workspace.write(name, "x");
  model->noticeProviderConflicts(plan);
  ASSERT_EQ(model->providerConflicts().size(), 1u);
  EXPECT_EQ(model->providerConflicts()[0].name, "Plan.md");
  // The copies come back sorted by byte and not in the order written: a space sorts before a dot,
  // and "S" before "c".
  EXPECT_EQ(model->providerConflicts()[0].keptAs,
            (std::vector<std::string>{"Plan (Studio's conflicted copy 2026-12-01).md",
                                      "Plan (conflicted copy 2026-12-01 101500).md",
                                      "Plan.sync-conflict-20261201-101500-ABCDEFG.md"}));
  model->noticeProviderConflicts(plan);
  EXPECT_EQ(model->providerConflicts().size(), 1u) << "noticed again, listed once";
}

}  // namespace
}  // namespace wren::app

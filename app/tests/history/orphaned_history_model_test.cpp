// Orphaned histories on the real core: a folder moved away is listed with its version count and
// last save, relinking it to its new place takes it off the list, a refused relink says why and
// keeps it; a failing check says so and keeps the list it had.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "history/orphaned_history_model.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace core = wrenfold_core;

class OrphanedHistoryTest : public ::testing::Test, protected testing::ViewModelFixture {
 protected:
  // Drains the main queue until the check is over, because the model takes its results there. The
  // loop is bounded at 10000 turns of at least 1 ms each, so a check that hangs fails the
  // assertion instead of blocking the suite.
  void waitForScan(OrphanedHistoryModel& model) {
    for (int turn = 0; turn < 10000 && model.isScanning(); ++turn) {
      main.drain();
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(model.isScanning());
  }
  // A folder whose note was saved `saves` times.
  fs::path folderWithHistory(const std::string& name, int saves) {
    const fs::path folder = notes.path() / name;
    fs::create_directories(folder);
    // The note starts empty and each save writes a different text ("text 0\n", then "text 1\n"),
    // so no save is without a change. Settling after each one finishes it before the next edit.
    std::ofstream(folder / "n.md") << "";
    auto window = makeModel();
    window->openPath((folder / "n.md").string());
    settle();
    for (int i = 0; i < saves; ++i) {
      window->editorTextDidChange("text " + std::to_string(i) + "\n");
      window->save();
      settle();
    }
    return folder;
  }
};

TEST_F(OrphanedHistoryTest, AMovedFolderIsListedAndRelinkedWhileARefusedRelinkSaysWhy) {
  const fs::path folder = folderWithHistory("Project", 2);
  auto model = OrphanedHistoryModel::create(OrphanedHistoryCalls::of(app->core()), workers, main);
  model->scan();
  // Nothing has been drained since scan(), so the flag must be raised by the call itself;
  // waitForScan relies on that, as it would otherwise return before the check had begun.
  EXPECT_TRUE(model->isScanning());
  waitForScan(*model);
  EXPECT_TRUE(model->orphans().empty()) << "nothing is lost yet";

  const fs::path moved = notes.path() / "Moved";
  // Renaming behind the core's back leaves the history recorded under "Project" while the folder
  // is now "Moved", which is what makes it an orphan.
  fs::rename(folder, moved);
  model->scan();
  waitForScan(*model);
  ASSERT_EQ(model->orphans().size(), 1u);
  // Taken as a copy, because the relinks and the checks below can replace the list it comes from.
  const core::OrphanedShadowDir orphan = model->orphans()[0];
  EXPECT_EQ(fs::path(orphan.recordedPath).filename(), "Project");
  EXPECT_GE(orphan.commitCount, 2u);
  EXPECT_EQ(versionCountText(orphan.commitCount), std::to_string(orphan.commitCount) + " versions");
  ASSERT_TRUE(lastSavedText(orphan.lastCommitTimestamp));
  EXPECT_TRUE(lastSavedText(orphan.lastCommitTimestamp)->starts_with("\u00B7 last saved "));

  // The new place has to be a folder, so naming the note inside it is refused. The error is there
  // as soon as the call returns, with no queue to drain.
  model->relink(orphan.shadowId, (moved / "n.md").string());
  ASSERT_TRUE(model->errorMessage());
  EXPECT_TRUE(model->errorMessage()->starts_with("Couldn't relink: ")) << *model->errorMessage();
  EXPECT_EQ(model->orphans().size(), 1u) << "a refused relink keeps the entry";

  // A relink that works starts a check of its own: the test calls no scan() here, yet waits for
  // one before looking at the list.
  model->relink(orphan.shadowId, moved.string());
  EXPECT_FALSE(model->errorMessage()) << "a relink that worked clears the error";
  waitForScan(*model);
  EXPECT_TRUE(model->orphans().empty()) << "the relinked history is found again";
}

TEST_F(OrphanedHistoryTest, AFailingCheckSaysSoAndKeepsTheList) {
  // The fake check reads this flag by reference. It is flipped only after waitForScan has
  // returned, so no running check sees it change.
  bool fail = false;
  const core::OrphanedShadowDir lost{"id-1", "/gone/Project", 3, 1700000000};
  // Stands in for the core with two functions: the check, which throws or returns the one lost
  // folder, and a relink that does nothing.
  auto model = OrphanedHistoryModel::create(
      {[&]() -> std::vector<core::OrphanedShadowDir> {
         if (fail) throw core::WrenError(core::WrenError::IoError{"permission denied"});
         return {lost};
       },
       [](const std::string&, const std::string&) {}},
      workers, main);
  model->scan();
  waitForScan(*model);
  ASSERT_EQ(model->orphans().size(), 1u);
  fail = true;
  model->scan();
  waitForScan(*model);
  ASSERT_TRUE(model->errorMessage());
  EXPECT_TRUE(model->errorMessage()->starts_with("Couldn't check for orphaned history: ")) << *model->errorMessage();
  // Compared whole with the entry the first check returned, so the failed check must neither empty
  // the list nor alter it.
  EXPECT_EQ(model->orphans(), std::vector<core::OrphanedShadowDir>{lost}) << "the list stays";
  fail = false;
  model->scan();
  waitForScan(*model);
  EXPECT_FALSE(model->errorMessage()) << "a check that works answers the failed one";
}

// The list is empty through all of these steps, so emptiness alone cannot mean "none found":
// foundNone() also needs a finished check that did not fail.
TEST_F(OrphanedHistoryTest, OnlyACheckThatWorkedAndFoundNothingSaysNoneWereFound) {
  bool fail = true;
  auto model = OrphanedHistoryModel::create(
      {[&]() -> std::vector<core::OrphanedShadowDir> {
         if (fail) throw core::WrenError(core::WrenError::IoError{"permission denied"});
         return {};
       },
       [](const std::string&, const std::string&) {}},
      workers, main);
  EXPECT_FALSE(model->foundNone()) << "before any check";
  model->scan();
  waitForScan(*model);
  EXPECT_FALSE(model->foundNone()) << "a failed check found nothing out";
  fail = false;
  model->scan();
  // The fake would now succeed, but its result has not been handed over yet, so the answer is
  // still no.
  EXPECT_FALSE(model->foundNone()) << "while checking";
  waitForScan(*model);
  EXPECT_TRUE(model->foundNone());
}

TEST_F(OrphanedHistoryTest, VersionCountsAndLastSavedTexts) {
  const std::pair<uint32_t, const char*> counts[] = {{0, "0 versions"}, {1, "1 version"}, {2, "2 versions"}};
  for (const auto& [count, text] : counts) EXPECT_EQ(versionCountText(count), text);
  // A timestamp of zero or below gives no text at all; 1 is the smallest that gives one.
  EXPECT_FALSE(lastSavedText(0));
  EXPECT_FALSE(lastSavedText(-5));
  EXPECT_TRUE(lastSavedText(1));
}

}  // namespace
}  // namespace wren::app

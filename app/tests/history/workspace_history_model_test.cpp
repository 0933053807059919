// The workspace's versions on the real core, over a workspace of three folders: the merged list,
// each version paired with the previous one of its own folder, the restore previewed first and
// carried out to exactly the version previewed, the other windows showing what the core re-read,
// a window with unsaved edits left to choose, and failures worded as the user sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "history/workspace_history_model.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace core = wrenfold_core;

// Drives workspace history models against the fixture's real core, with notes saved through editor
// window models so that every save adds a version. Each test saves texts in several folders,
// builds a history model over a window, then checks the list, the pairing of versions, or a
// preview followed by a restore. Results arrive later, so a step is followed by settle or waitFor
// before anything is read. The history models are all given the same app->workspaceRestored, which
// is how a restore in one window reaches the others.
class WorkspaceHistoryModelTest : public ::testing::Test, protected testing::ViewModelFixture {
 protected:
  std::shared_ptr<EditorViewModel> windowOn(const std::optional<fs::path>& note) {
    auto model = makeModel();
    model->openWorkspace(notes.str());
    settle();
    if (note) {
      model->openPath(note->string());
      settle();
    }
    return model;
  }
  // Each text becomes a version of its own: settling after every save lets it finish before the
  // next edit, so {"x1\n", "x2\n"} gives two versions, x2 the newer. The model is left showing
  // this note.
  void saveEach(EditorViewModel& model, const fs::path& note, const std::vector<std::string>& texts) {
    model.openPath(note.string());
    settle();
    for (const auto& text : texts) {
      model.editorTextDidChange(text);
      model.save();
      settle();
    }
  }
  std::shared_ptr<WorkspaceHistoryModel> historyOf(const std::shared_ptr<EditorViewModel>& model) {
    auto history = WorkspaceHistoryModel::create(model, workers, main, app->workspaceRestored);
    history->loadWorkspaceHistory();
    waitFor([&] { return history->listedRoot().has_value(); });
    return history;
  }
  // Polls for up to 10000 turns of at least 1 ms, about ten seconds, draining main so that results
  // posted there can run on the test's thread. The condition is tested again after the last
  // settle, so it must still hold then. ASSERT_TRUE leaves only this helper on failure; the
  // calling test goes on.
  void waitFor(const std::function<bool()>& done) {
    for (int turn = 0; turn < 10000 && !done(); ++turn) {
      main.drain();
      std::this_thread::sleep_for(1ms);
    }
    settle();
    ASSERT_TRUE(done());
  }
  // An existing note keeps its text, since the empty file is written only when none is there.
  fs::path note(const std::string& folder, const std::string& name) {
    fs::create_directories(notes.path() / folder);
    const fs::path path = notes.path() / folder / name;
    if (!fs::exists(path)) std::ofstream(path) << "";
    return path;
  }
};

TEST_F(WorkspaceHistoryModelTest, ThreeFoldersAreListedAndEachVersionPairsWithItsOwnFoldersPrevious) {
  const fs::path a = note("a", "x.md"), b = note("b", "y.md"), c = note("c", "z.md");
  auto window = windowOn(std::nullopt);
  saveEach(*window, a, {"x1\n", "x2\n"});
  saveEach(*window, b, {"y1\n"});
  saveEach(*window, c, {"z1\n", "z2\n"});
  auto history = historyOf(window);
  ASSERT_EQ(history->history().size(), 5u);
  std::map<std::string, std::vector<std::string>> byFolder;  // hashes, newest first
  for (const auto& version : history->history()) byFolder[version.folder].push_back(version.hash);
  ASSERT_EQ(byFolder.size(), 3u) << "one history per folder";
  for (const auto& version : history->history()) {
    // Filtering the merged list by folder keeps its order, so the hash after a version is its
    // folder's previous one. With z2, z1, y1, x2, x1, the version z1 has none, although y1 follows
    // it in the merged list.
    const auto& same = byFolder[version.folder];
    const auto at = std::find(same.begin(), same.end(), version.hash);
    const auto expected = std::next(at) == same.end() ? std::nullopt : std::optional<std::string>(*std::next(at));
    EXPECT_EQ(history->previousCommitInFolder(version), expected) << version.folder;
  }
  core::WorkspaceCommit unlisted;
  unlisted.hash = "not listed";
  EXPECT_EQ(history->previousCommitInFolder(unlisted), std::nullopt);
}

TEST_F(WorkspaceHistoryModelTest, ARestoreTakesThePreviewedVersionAndEveryWindowShowsWhatTheCoreReRead) {
  const fs::path w = note("a", "w.md"), x = note("a", "x.md"), y = note("b", "y.md"), z = note("c", "z.md");
  auto restorer = windowOn(std::nullopt);
  saveEach(*restorer, w, {"w1\n"});
  saveEach(*restorer, x, {"x1\n", "x2\n"});
  saveEach(*restorer, w, {"w2\n"});
  saveEach(*restorer, y, {"y1\n"});
  saveEach(*restorer, z, {"z1\n"});
  // The restoring window shows a note of folder c, while the restore below goes to folder a, so
  // the changed notes are on show in the other windows only.
  restorer->openPath(z.string());
  settle();
  auto history = historyOf(restorer);
  // Folder a's versions, newest first: w2, x2, x1, w1. The target is the one that saved x1.
  std::vector<std::string> folderA;
  // Takes the folder as the listing spells it, because the loop below compares whole strings. If
  // no folder matched, the empty result would leave folderA empty and the count of four would
  // fail.
  const std::string folderOfX = [&] {
    for (const auto& version : history->history()) {
      if (fs::path(version.folder).filename() == "a") return version.folder;
    }
    return std::string();
  }();
  for (const auto& version : history->history()) {
    if (version.folder == folderOfX) folderA.push_back(version.hash);
  }
  ASSERT_EQ(folderA.size(), 4u);
  // When x1 was saved, w.md still held w1. Going back to it therefore changes both notes of the
  // folder: x.md from x2 to x1, and w.md from w2 to w1 under the window with unsaved edits.
  const std::string target = folderA[2];

  auto clean = windowOn(x);  // shows x.md, nothing typed
  auto dirty = windowOn(w);  // shows w.md with edits never saved
  // Every window has its workspace history, which hears of restores made in the others.
  auto cleanHistory = historyOf(clean), dirtyHistory = historyOf(dirty);
  dirty->editorTextDidChange("w typed\n");
  clock.advance(200ms);
  settle();

  // The model turns busy within the call itself, before any result is in, which is why the second
  // request is dropped and restoreTarget still names the first.
  history->previewRestore(target);
  EXPECT_TRUE(history->isBusy());
  history->previewRestore(folderA[0]);  // ignored while busy
  waitFor([&] { return !history->isBusy(); });
  ASSERT_TRUE(history->restorePreview()) << history->restoreError().value_or("");
  EXPECT_EQ(history->restoreTarget(), target);
  EXPECT_EQ(wren::testing::read_all(x.string()), "x2\n") << "a preview writes nothing";

  history->confirmRestore();
  EXPECT_TRUE(history->isBusy());
  // A finished restore clears the preview and the target, so a second confirmRestore finds nothing
  // to carry out.
  waitFor([&] { return !history->isBusy() && !history->restorePreview(); });
  EXPECT_FALSE(history->restoreTarget());
  EXPECT_FALSE(history->restoreError());
  history->confirmRestore();  // nothing previewed: nothing happens
  EXPECT_FALSE(history->isBusy());

  EXPECT_EQ(wren::testing::read_all(x.string()), "x1\n");
  EXPECT_EQ(clean->markdownText(), "x1\n") << "the other window shows the note as the core re-read it";
  EXPECT_FALSE(clean->hasUnsavedChanges());
  EXPECT_EQ(dirty->markdownText(), "w typed\n") << "unsaved edits are never replaced unasked";
  ASSERT_TRUE(dirty->outsideChanges().banner()) << wren::testing::read_all(w.string());
  EXPECT_EQ(dirty->outsideChanges().banner()->kind, ExternalChangeState::Kind::conflict) << "the user chooses";
}

TEST_F(WorkspaceHistoryModelTest, FailuresAreWordedByTheCoreOnlyWhenItGaveAGenericSentence) {
  // Held as exception_ptr, errors of different types fit in one table and keep their own type when
  // rethrown, which restoreFailureMessage has to tell apart behind a std::exception reference.
  const struct {
    const char* what;
    std::exception_ptr error;
    const char* shown;
  } cases[] = {
      {"generic with words", std::make_exception_ptr(core::WrenError(core::WrenError::Generic{"Folder is gone"})),
       "Folder is gone"},
      {"generic without", std::make_exception_ptr(core::WrenError(core::WrenError::Generic{""})), "fallback"},
      {"another kind", std::make_exception_ptr(core::WrenError(core::WrenError::IoError{"disk"})), "fallback"},
      {"no core error", std::make_exception_ptr(std::runtime_error("x")), "fallback"},
  };
  for (const auto& c : cases) {
    try {
      std::rethrow_exception(c.error);
    } catch (const std::exception& error) {
      EXPECT_EQ(restoreFailureMessage(error, "fallback"), c.shown) << c.what;
    }
  }

  const fs::path a = note("a", "x.md");
  auto window = windowOn(std::nullopt);
  saveEach(*window, a, {"x1\n"});
  auto history = historyOf(window);
  history->previewRestore("0000000000000000000000000000000000000000");
  waitFor([&] { return !history->isBusy(); });
  // A failed preview still ends the busy state and leaves an error in place of a preview. Only its
  // presence is checked, not its wording.
  EXPECT_FALSE(history->restorePreview());
  ASSERT_TRUE(history->restoreError());
  EXPECT_FALSE(history->restoreError()->empty());
}

}  // namespace
}  // namespace wren::app

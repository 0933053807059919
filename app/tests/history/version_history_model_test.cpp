// A note's versions on the real core: listed newest first, diffed in the right pairs, a failed
// read shown as an error, restoring a version of a note with unsaved edits asked first, failures
// of committing and restoring returned, and a quick switch of notes never showing the note left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "history/version_history_model.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using OutcomeKind = VersionHistoryModel::Outcome::Kind;

class VersionHistoryTest : public ::testing::Test, protected testing::ViewModelFixture {
 protected:
  // A note saved as each of `texts` in turn, one version per save.
  std::shared_ptr<EditorViewModel> noteWithVersions(const std::string& name, const std::vector<std::string>& texts) {
    const fs::path path = notes.path() / name;
    std::ofstream(path) << "";
    auto model = makeModel();
    model->openPath(path.string());
    settle();
    for (const auto& text : texts) {
      model->editorTextDidChange(text);
      model->save();
      settle();
    }
    return model;
  }
  std::shared_ptr<VersionHistoryModel> historyOf(const std::shared_ptr<EditorViewModel>& model) {
    auto history = VersionHistoryModel::create(model, workers, main);
    settleHistory(*history, *model);
    return history;
  }
  // The list's load finishes on the worker; its result comes back on the main queue.
  void settleHistory(VersionHistoryModel& history, EditorViewModel& model) {
    for (int turn = 0; turn < 5000 && (history.loading() || history.listedPath() != model.documentPath()); ++turn) {
      main.drain();
      std::this_thread::sleep_for(1ms);
    }
    settle();
  }
  std::vector<std::string> messages(const VersionHistoryModel& history) {
    std::vector<std::string> found;
    for (const auto& commit : history.fileHistory()) found.push_back(commit.hash);
    return found;
  }
};

TEST_F(VersionHistoryTest, ThreeVersionsAreListedAndEachDiffComparesTheRightPair) {
  auto model = noteWithVersions("a.md", {"one\n", "one\ntwo\n", "one\ntwo\nthree\n"});
  auto history = historyOf(model);
  ASSERT_EQ(history->fileHistory().size(), 3u);
  EXPECT_FALSE(history->fileHistoryTruncated());

  const struct {
    size_t index;
    const char* oldText;
    const char* newText;
    bool first;
  } cases[] = {{0, "one\ntwo\n", "one\ntwo\nthree\n", false},
               {1, "one\n", "one\ntwo\n", false},
               {2, "", "one\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const VersionDiff diff = history->diffOf(c.index);
    ASSERT_FALSE(diff.error) << *diff.error;
    EXPECT_EQ(diff.oldText, c.oldText);
    EXPECT_EQ(diff.newText, c.newText);
    const auto& version = history->fileHistory()[c.index];
    EXPECT_EQ(diff.heading, "Changes in \u201C" + version.message + "\u201D");
    EXPECT_TRUE(diff.subtitle.starts_with(VersionHistoryModel::formatTimestamp(version.timestamp) + " \u00B7 " +
                                          version.hash.substr(0, 7)));
    EXPECT_EQ(diff.subtitle.ends_with(" \u00B7 first version shown, compared with an empty document"), c.first);
  }
}

TEST_F(VersionHistoryTest, AVersionThatCannotBeReadIsAnErrorNotADiffOfEverything) {
  auto model = noteWithVersions("a.md", {"one\n", "one\ntwo\n"});
  auto history = historyOf(model);
  ASSERT_EQ(history->fileHistory().size(), 2u);
  // The shadow history loses its objects: both versions become unreadable.
  for (const auto& entry : fs::recursive_directory_iterator(appData.path())) {
    if (entry.is_directory() && entry.path().filename() == "objects") {
      for (const auto& object : fs::directory_iterator(entry.path())) {
        if (object.path().filename() != "info" && object.path().filename() != "pack") fs::remove_all(object.path());
      }
    }
  }
  const VersionDiff diff = history->diffOf(0);
  ASSERT_TRUE(diff.error);
  EXPECT_TRUE(diff.error->starts_with("Couldn't read this version: ")) << *diff.error;
  EXPECT_TRUE(diff.oldText.empty() && diff.newText.empty());
}

TEST_F(VersionHistoryTest, TheUnsavedDiffComparesWithTheNewestVersionElseTheDiskElseNothing) {
  auto versioned = noteWithVersions("kept.md", {"kept one\n", "kept two\n"});
  auto versionedHistory = historyOf(versioned);
  // The disk moves on after the last version: the base is still the version.
  std::ofstream(notes.path() / "kept.md") << "changed on disk\n";

  std::ofstream(notes.path() / "plain.md") << "on disk\n";
  auto plain = makeModel();
  plain->openPath((notes.path() / "plain.md").string());
  settle();
  auto plainHistory = historyOf(plain);

  std::ofstream(notes.path() / "binary.md") << "ok\n";
  auto binary = makeModel();
  binary->openPath((notes.path() / "binary.md").string());
  settle();
  auto binaryHistory = historyOf(binary);
  std::ofstream(notes.path() / "binary.md") << std::string("\xff\xfe bad", 6);

  auto untitled = makeModel();
  auto untitledHistory = historyOf(untitled);

  const struct {
    const char* what;
    EditorViewModel& model;
    VersionHistoryModel& history;
    const char* oldText;  // null: an error instead of a diff
  } cases[] = {{"a note with versions", *versioned, *versionedHistory, "kept two\n"},
               {"a saved note without versions", *plain, *plainHistory, "on disk\n"},
               {"a note whose disk text is no text", *binary, *binaryHistory, nullptr},
               {"an untitled note", *untitled, *untitledHistory, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.model.editorTextDidChange("typed\n");
    const VersionDiff diff = c.history.unsavedDiff();
    EXPECT_EQ(diff.heading, "Unsaved changes");
    EXPECT_EQ(diff.subtitle, "Compared with the last saved version");
    if (!c.oldText) {
      EXPECT_TRUE(diff.error);
      continue;
    }
    ASSERT_FALSE(diff.error) << *diff.error;
    EXPECT_EQ(diff.oldText, c.oldText);
    EXPECT_EQ(diff.newText, "typed\n");
  }
}

TEST_F(VersionHistoryTest, RestoringAVersionOfANoteWithUnsavedEditsAsksFirst) {
  auto model = noteWithVersions("a.md", {"one\n", "one\ntwo\n"});
  auto history = historyOf(model);
  const std::string oldest = history->fileHistory().back().hash;
  model->editorTextDidChange("typed, not saved\n");
  const auto generation = model->documentGeneration();
  EXPECT_EQ(history->revertToCommit(oldest).kind, OutcomeKind::needsConfirmation);
  EXPECT_EQ(model->markdownText(), "typed, not saved\n") << "nothing changes until the user says so";
  EXPECT_EQ(history->revertToCommit(oldest, true).kind, OutcomeKind::done);
  EXPECT_EQ(model->markdownText(), "one\n");
  EXPECT_GT(model->documentGeneration(), generation) << "the editor takes it as a new document";
  EXPECT_EQ(wren::testing::read_all((notes.path() / "a.md").string()), "one\n");
  settleHistory(*history, *model);
  EXPECT_EQ(history->fileHistory().size(), 3u) << "the restore is itself a version";
}

TEST_F(VersionHistoryTest, FailedCommitsAndRestoresAreReturned) {
  auto model = noteWithVersions("a.md", {"one\n"});
  auto history = historyOf(model);
  const auto failed = history->revertToCommit("0000000000000000000000000000000000000000");
  EXPECT_EQ(failed.kind, OutcomeKind::failed);
  EXPECT_TRUE(failed.error.starts_with("Couldn't restore this version: ")) << failed.error;
  EXPECT_EQ(model->markdownText(), "one\n");

  auto untitled = makeModel();
  auto untitledHistory = historyOf(untitled);
  EXPECT_TRUE(untitledHistory->fileHistory().empty());
  VersionHistoryModel::Outcome refused{OutcomeKind::done, {}};
  bool answered = false;
  untitledHistory->commit("a message", [&](VersionHistoryModel::Outcome outcome) {
    refused = std::move(outcome);
    answered = true;
  });
  settle();
  ASSERT_TRUE(answered);
  EXPECT_EQ(refused.kind, OutcomeKind::failed);
  EXPECT_TRUE(refused.error.starts_with("Couldn't save a version: ")) << refused.error;
}

// A commit with a description writes the text on screen, keys of the last moment included, and
// leaves the window saved; a note unchanged since its last version gains none (the history keeps
// no version without a change) and the outcome says why the description was not kept.
TEST_F(VersionHistoryTest, ACommitRecordsTheTextOnScreenWithItsDescriptionOrSaysWhyNot) {
  struct Case {
    const char* edit;  // typed just before the commit; none: the note is left as saved
    bool savedFirst;   // the edit was saved (and so kept as a version) before the commit
    const char* description;
    OutcomeKind outcome;
    size_t versions;  // listed afterwards
  };
  const Case cases[] = {
      {"one\ntwo\n", false, "second draft", OutcomeKind::done, 2},
      {nullptr, false, "nothing new", OutcomeKind::unchanged, 2},
      {"one\ntwo\nthree\n", true, "saved a moment ago", OutcomeKind::unchanged, 3},
      {"one\n", false, "back to one line", OutcomeKind::done, 4},
  };
  auto model = noteWithVersions("a.md", {"one\n"});
  auto history = historyOf(model);
  for (const Case& commit : cases) {
    SCOPED_TRACE(commit.description);
    // Typed well within the 150 ms the text waits before it goes to the core.
    if (commit.edit) model->editorTextDidChange(commit.edit);
    if (commit.savedFirst) model->save();
    std::optional<VersionHistoryModel::Outcome> outcome;
    history->commit(commit.description, [&](VersionHistoryModel::Outcome done) { outcome = std::move(done); });
    settle();  // the commit, then the list it reloads
    settleHistory(*history, *model);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, commit.outcome) << outcome->error;
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_EQ(model->windowTitle(), "a.md");
    EXPECT_EQ(wren::testing::read_all((notes.path() / "a.md").string()), model->markdownText());
    ASSERT_EQ(history->fileHistory().size(), commit.versions);
    if (commit.outcome == OutcomeKind::done) {
      EXPECT_EQ(history->fileHistory().front().message, commit.description);
    } else {
      EXPECT_NE(history->fileHistory().front().message, commit.description);
      EXPECT_NE(outcome->error.find("not kept"), std::string::npos) << outcome->error;
    }
  }
}

TEST_F(VersionHistoryTest, AQuickSwitchOfNotesNeverShowsTheNoteLeft) {
  auto model = noteWithVersions("a.md", {"a1\n", "a2\n"});
  for (const char* name : {"b.md", "c.md"}) std::ofstream(notes.path() / name) << name << "\n";
  auto history = VersionHistoryModel::create(model, workers, main);
  // a's load is under way; b and c open one after the other before anything is handed back.
  model->openPath((notes.path() / "b.md").string());
  model->openPath((notes.path() / "c.md").string());
  const std::string c = (notes.path() / "c.md").string();
  for (int turn = 0; turn < 5000 && history->listedPath() != c; ++turn) {
    std::this_thread::sleep_for(1ms);
    main.drain();
    if (history->listedPath()) {
      ASSERT_EQ(history->listedPath(), model->documentPath()) << "the list shown is the open note's";
    }
  }
  settleHistory(*history, *model);
  EXPECT_EQ(history->listedPath(), c);
  EXPECT_LE(history->fileHistory().size(), 1u);
}

}  // namespace
}  // namespace wren::app

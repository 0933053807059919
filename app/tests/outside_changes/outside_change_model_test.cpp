// Outside changes on the real core and real files: what one check of the disk does to the banner,
// the text on screen and the note's history, the banner's state key, its words and buttons, and
// the timer that closes information banners.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "outside_changes/outside_change_model.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using BannerKind = ExternalChangeState::Kind;
using Merge = ExternalChangeState::Merge;
using wrenfold_core::OutsideChangeMerge;

// Runs the outside-change model on real files, calling handleDiskChange by hand where the window
// would be told by its watcher, so no test waits for file events. Typically a test opens a note
// with this text, types into it, rewrites the file as another program would, runs one check and
// looks at the banner, text, title and history. Typing delays and banner timers run on the
// fixture's clock, which the tests advance. The note's three body parts are separated by blank
// lines, so edits to the title and the last line can merge while two edits to the middle line
// collide.
const std::string kSaved = "# Plans\n\nfirst line\n\nmiddle line\n\nlast line\n";

// Binary mode keeps the bytes exactly as given. The stream closes on return, so a check that
// follows sees the complete text.
void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

class OutsideChangeTest : public ::testing::Test, protected testing::ViewModelFixture {
 protected:
  // A window with `kSaved` open from a real file.
  std::shared_ptr<EditorViewModel> openNote() {
    // Rewrites the file on each call, so a test that loops starts again from the saved text.
    writeFile(path, kSaved);
    auto model = makeModel();
    model->openPath(path.string());
    settle();
    EXPECT_EQ(model->markdownText(), kSaved);
    return model;
  }
  // The note typed in, changed on disk meanwhile, checked with the preference to review.
  std::shared_ptr<EditorViewModel> conflictToReview() {
    auto model = openNote();
    model->setOutsideChangeMerge(OutsideChangeMerge::review);
    type(*model, kSaved + "mine\n");
    // Both sides add a line at the same place, after the last line, so the two versions really
    // compete.
    writeFile(path, kSaved + "theirs\n");
    model->outsideChanges().handleDiskChange();
    return model;
  }
  // Types `text` as the editor would and lets it reach the core.
  void type(EditorViewModel& model, const std::string& text) {
    model.editorTextDidChange(text);
    // The edit counts as a local change in the core once the typing delay has run out on the test
    // clock.
    clock.advance(150ms);
    settle();
  }
  // Newest first, as the core returns them, so index 1 is the version before the latest.
  std::vector<std::string> history(EditorViewModel& model) {
    std::vector<std::string> messages;
    for (const auto& commit : model.session()->getGitHistory().commits) messages.push_back(commit.message);
    return messages;
  }
  // Empty when the note has no history, so a comparison fails cleanly and does not read past the
  // end.
  std::string newestCommit(EditorViewModel& model) {
    const auto messages = history(model);
    return messages.empty() ? "" : messages.front();
  }

  // Can be reassigned because the decision table gives each row a file of its own; openNote uses
  // whatever it holds.
  fs::path path = notes.path() / "plans.md";
};

// One row of the decision table: the local state, what another program does, and what follows.
struct Row {
  const char* name;
  const char* typed;  // nullptr: no unsaved edits
  OutsideChangeMerge preference;
  const char* disk;  // nullptr: the file is deleted
  std::optional<BannerKind> banner;
  // Compared, like the overlap count, only when the check leaves a banner; rows without one carry
  // placeholder values.
  Merge merge;
  uint32_t overlap;
  const char* text;    // what the window shows afterwards
  const char* commit;  // the newest history entry afterwards, or nullptr when none was added
};

TEST_F(OutsideChangeTest, OneCheckFollowsTheDecisionTable) {
  // The title is changed here and the last line in `diskBottom`, so `merged` can hold both.
  // `localMiddle` and `diskMiddle` change the same line, which makes one overlap; `twoMine` and
  // `twoTheirs` collide in the title as well, which makes two.
  const std::string localTop = "# Plans, mine\n\nfirst line\n\nmiddle line\n\nlast line\n";
  const std::string diskBottom = "# Plans\n\nfirst line\n\nmiddle line\n\nlast line, theirs\n";
  const std::string merged = "# Plans, mine\n\nfirst line\n\nmiddle line\n\nlast line, theirs\n";
  const std::string localMiddle = "# Plans\n\nfirst line\n\nmiddle, mine\n\nlast line\n";
  const std::string diskMiddle = "# Plans\n\nfirst line\n\nmiddle, theirs\n\nlast line\n";
  const std::string twoMine = "# Plans, mine\n\nfirst line\n\nmiddle, mine\n\nlast line\n";
  const std::string twoTheirs = "# Plans, theirs\n\nfirst line\n\nmiddle, theirs\n\nlast line\n";
  const auto automatic = OutsideChangeMerge::automatic;
  const auto review = OutsideChangeMerge::review;
  // The rows point into the strings above, which therefore have to stay alive and unchanged while
  // the table is used.
  const Row rows[] = {
      {"unchanged", nullptr, automatic, kSaved.c_str(), std::nullopt, Merge::none, 0, kSaved.c_str(), nullptr},
      {"modified while clean", nullptr, automatic, diskBottom.c_str(), BannerKind::reloaded, Merge::none, 0,
       diskBottom.c_str(), "Changed outside Wrenfold"},
      {"modified while dirty, review", localTop.c_str(), review, diskBottom.c_str(), BannerKind::conflict, Merge::review, 0,
       localTop.c_str(), nullptr},
      {"automatic, merged cleanly", localTop.c_str(), automatic, diskBottom.c_str(), BannerKind::merged, Merge::none, 0,
       merged.c_str(), "Changed outside Wrenfold (merged)"},
      {"automatic, one overlap", localMiddle.c_str(), automatic, diskMiddle.c_str(), BannerKind::conflict, Merge::overlap, 1,
       localMiddle.c_str(), nullptr},
      {"automatic, two overlaps", twoMine.c_str(), automatic, twoTheirs.c_str(), BannerKind::conflict, Merge::overlap, 2,
       twoMine.c_str(), nullptr},
      {"deleted while clean", nullptr, automatic, nullptr, BannerKind::deleted, Merge::none, 0, kSaved.c_str(), nullptr},
      {"deleted while dirty", localTop.c_str(), automatic, nullptr, BannerKind::deleted, Merge::none, 0, localTop.c_str(),
       nullptr},
  };
  int folder = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row has a note of its own, so no row's history holds another's versions.
    path = notes.path() / std::to_string(++folder) / "plans.md";
    // Opening a file stream does not create folders, so openNote would write nothing without this.
    fs::create_directories(path.parent_path());
    auto model = openNote();
    model->setOutsideChangeMerge(row.preference);
    if (row.typed) type(*model, row.typed);
    // Taken after the typing, so that whatever opening and editing recorded is not counted as a
    // result of the check.
    const auto before = history(*model);
    if (row.disk) {
      writeFile(path, row.disk);
    } else {
      fs::remove(path);
    }
    model->outsideChanges().handleDiskChange();
    if (!row.disk) writeFile(path, kSaved);  // the history is read from the note's folder
    const auto& banner = model->outsideChanges().banner();
    // Asserted before the fields are read; both sides are optional, so "no banner" is compared
    // like a kind.
    ASSERT_EQ(banner ? std::optional(banner->kind) : std::nullopt, row.banner);
    if (banner) {
      EXPECT_EQ(banner->merge, row.merge);
      EXPECT_EQ(banner->overlapCount, row.overlap);
      EXPECT_FALSE(banner->refusedSave);
      EXPECT_EQ(banner->fileName, "plans.md");
    }
    EXPECT_EQ(model->markdownText(), row.text);
    EXPECT_EQ(model->session()->getDocumentState().content, row.text) << "the core holds what the window shows";
    if (row.commit) {
      EXPECT_EQ(newestCommit(*model), row.commit);
      // Exactly one entry is added, so an outside version cannot be recorded twice.
      EXPECT_EQ(history(*model).size(), before.size() + 1);
    } else {
      EXPECT_EQ(history(*model), before);
    }
    // A deleted file leaves the text unsaved even if nothing was typed, and an automatic merge
    // exists just in the window until it is saved. A reload of a clean note matches the disk, so
    // its title has no bullet.
    const bool unsaved = row.typed || !row.disk || (banner && banner->kind == BannerKind::merged);
    EXPECT_EQ(model->windowTitle(), std::string(unsaved ? "\u2022 " : "") + "plans.md");
    EXPECT_TRUE(alerts.empty());
    // EXPECT does not stop the test, so clearing keeps one row's alert from failing the rows after
    // it.
    alerts.clear();
  }
}

TEST_F(OutsideChangeTest, UntitledAndUnreadableRaiseNoBanner) {
  auto untitled = makeModel();
  // An untitled document has no file to compare with, so the check has nothing to do.
  untitled->outsideChanges().handleDiskChange();
  EXPECT_FALSE(untitled->outsideChanges().banner());

  auto model = openNote();
  // The bytes 0xFF and 0xFE cannot occur in UTF-8, so the file exists but cannot be taken as text.
  writeFile(path, "not \xff\xfe text");
  model->outsideChanges().handleDiskChange();
  model->outsideChanges().handleDiskChange();
  EXPECT_FALSE(model->outsideChanges().banner());
  ASSERT_EQ(alerts.size(), 1u) << "the same unreadable state is reported once";
  EXPECT_EQ(alerts[0], "Could Not Read File: \u201Cplans.md\u201D is not UTF-8 text, so it cannot be opened here.");
  EXPECT_EQ(model->markdownText(), kSaved);
}

TEST_F(OutsideChangeTest, TheStateKeyRaisesOnceUntilTheDiskChangesAgain) {
  auto model = conflictToReview();
  auto& changes = model->outsideChanges();
  ASSERT_TRUE(changes.banner());
  // The id tells a banner that stayed from a new one with the same kind and words.
  const uint64_t first = changes.banner()->id;
  changes.handleDiskChange();
  EXPECT_EQ(changes.banner()->id, first) << "the same state raises once";
  changes.dismiss();
  // Nothing has changed since the dismissal, so the check meets a state it has already raised and
  // stays quiet.
  changes.handleDiskChange();
  EXPECT_FALSE(changes.banner()) << "a dismissed state stays dismissed";
  // The kind of conflict and the local text stay the same; the new disk text alone makes this a
  // new state.
  writeFile(path, kSaved + "theirs, again\n");
  changes.handleDiskChange();
  ASSERT_TRUE(changes.banner());
  EXPECT_NE(changes.banner()->id, first);
  EXPECT_EQ(changes.banner()->kind, BannerKind::conflict);
}

TEST_F(OutsideChangeTest, ADeletedFileThatComesBack) {
  struct Case {
    const char* name;
    const char* restored;
    // Typed while the file is gone; nullptr leaves the text as it was opened.
    const char* typed;
    std::optional<BannerKind> banner;
    bool dirty;
  };
  const std::string other = kSaved + "restored with more\n";
  const Case cases[] = {
      {"same text", kSaved.c_str(), nullptr, std::nullopt, false},
      {"other text", other.c_str(), nullptr, BannerKind::reloaded, false},
      {"other text after typing", other.c_str(), "typed meanwhile\n", BannerKind::conflict, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = openNote();
    auto& changes = model->outsideChanges();
    // With review chosen, the row with typing ends in a conflict and no merge is attempted.
    model->setOutsideChangeMerge(OutsideChangeMerge::review);
    fs::remove(path);
    changes.handleDiskChange();
    // The second check finds the file still gone and must leave the one banner in place.
    changes.handleDiskChange();
    ASSERT_TRUE(changes.banner());
    const uint64_t deletedId = changes.banner()->id;
    EXPECT_EQ(changes.banner()->kind, BannerKind::deleted);
    // With the file gone, the text on screen is stored nowhere under that name, so it counts as
    // unsaved without an edit.
    EXPECT_EQ(model->windowTitle(), "\u2022 plans.md");
    if (c.typed) type(*model, c.typed);
    writeFile(path, c.restored);
    changes.handleDiskChange();
    // Getting the saved text back settles the matter and removes the banner. Other text is treated
    // as an ordinary outside change: reloaded into a clean note, a conflict for an edited one.
    EXPECT_EQ(changes.banner() ? std::optional(changes.banner()->kind) : std::nullopt, c.banner);
    if (changes.banner()) {
      EXPECT_NE(changes.banner()->id, deletedId);
    }
    // Without typing, the window follows the restored file; with typing, the user's words stay on
    // screen.
    EXPECT_EQ(model->markdownText(), c.typed ? std::string(c.typed) : std::string(c.restored));
    EXPECT_EQ(model->hasUnsavedChanges(), c.dirty);
    writeFile(path, kSaved);
  }
}

TEST_F(OutsideChangeTest, SavingADeletedFileWritesItBack) {
  auto model = openNote();
  fs::remove(path);
  model->outsideChanges().handleDiskChange();
  ASSERT_EQ(model->outsideChanges().banner()->kind, BannerKind::deleted);
  // The banner's own Save writes the open text to the old path, although there was no edit to
  // save.
  model->outsideChanges().perform(BannerAction::saveDeleted);
  settle();
  EXPECT_FALSE(model->outsideChanges().banner());
  EXPECT_EQ(wren::testing::read_all(path.string()), kSaved);
  EXPECT_EQ(model->windowTitle(), "plans.md");
}

TEST_F(OutsideChangeTest, InformationBannersCloseAfterFourSecondsButNeverTheirReplacement) {
  auto model = openNote();
  auto& changes = model->outsideChanges();
  writeFile(path, kSaved + "theirs\n");
  changes.handleDiskChange();
  ASSERT_EQ(changes.banner()->kind, BannerKind::reloaded);
  // The limit is four seconds: at 3,999 ms the banner still stands, and the next millisecond
  // closes it.
  clock.advance(3999ms);
  EXPECT_TRUE(changes.banner());
  clock.advance(1ms);
  EXPECT_FALSE(changes.banner());

  writeFile(path, kSaved + "theirs, twice\n");
  changes.handleDiskChange();
  ASSERT_EQ(changes.banner()->kind, BannerKind::reloaded);
  // Two of this banner's four seconds pass, and typing takes another 150 ms, so its timer has
  // 1,850 ms left when the conflict takes its place.
  clock.advance(2s);
  model->setOutsideChangeMerge(OutsideChangeMerge::review);
  type(*model, kSaved + "mine\n");
  writeFile(path, kSaved + "theirs, thrice\n");
  changes.handleDiskChange();
  ASSERT_EQ(changes.banner()->kind, BannerKind::conflict);
  // Well past the deadline of the replaced banner, so a timer left running would have closed the
  // conflict by now.
  clock.advance(10s);
  ASSERT_TRUE(changes.banner()) << "a conflict banner waits for the user";
  EXPECT_EQ(changes.banner()->kind, BannerKind::conflict);
}

TEST_F(OutsideChangeTest, ARefusedSaveOffersOverwriteWhichKeepsAndSaves) {
  auto model = openNote();
  type(*model, kSaved + "mine\n");
  writeFile(path, kSaved + "theirs\n");
  // The file no longer holds what was last saved, so the save is refused and leaves the outside
  // text on disk.
  model->save();
  settle();
  auto& changes = model->outsideChanges();
  ASSERT_TRUE(changes.banner());
  EXPECT_EQ(changes.banner()->kind, BannerKind::conflict);
  EXPECT_TRUE(changes.banner()->refusedSave);
  EXPECT_TRUE(alerts.empty()) << "a refused save is a conflict, not a failure";
  const auto buttons = bannerButtons(*changes.banner());
  // Label and action are compared together: after a refused save the button that keeps the local
  // text says "Overwrite".
  EXPECT_TRUE(std::find(buttons.begin(), buttons.end(), BannerButton{"Overwrite", BannerAction::keepMine}) !=
              buttons.end());
  // The save and the watcher both come upon the same outside write; an unchanged id shows that the
  // second did not replace the banner and lose its refused-save mark.
  const uint64_t refused = changes.banner()->id;
  changes.handleDiskChange();
  EXPECT_EQ(changes.banner()->id, refused) << "the watcher's check of the same change keeps the banner";
  // Records the outside version first and then saves over it, so the file ends up with the local
  // text and the other one can still be found in the history.
  changes.perform(BannerAction::keepMine);
  settle();
  EXPECT_FALSE(changes.banner());
  EXPECT_EQ(wren::testing::read_all(path.string()), kSaved + "mine\n");
  EXPECT_EQ(model->windowTitle(), "plans.md");
  const auto messages = history(*model);
  // Index 0 is the save itself and index 1 the outside version recorded before it, so at least two
  // entries are needed.
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[1], "Changed outside Wrenfold (kept local edits)") << "the outside version is kept in the history";
}

TEST_F(OutsideChangeTest, TheMergeWindowCancelledBringsTheBannerBackAndAppliedWritesTheResult) {
  auto model = openNote();
  auto& changes = model->outsideChanges();
  model->setOutsideChangeMerge(OutsideChangeMerge::review);
  type(*model, kSaved + "mine\n");
  writeFile(path, kSaved + "theirs\n");
  // Saving onto the changed file is refused, and the banner remembers that; the mark decides later
  // whether applying the merge also saves.
  model->save();
  settle();
  ASSERT_TRUE(changes.banner() && changes.banner()->refusedSave);
  EXPECT_EQ(changes.banner()->merge, Merge::review);

  changes.perform(BannerAction::openMerge);
  ASSERT_TRUE(changes.mergeWindow());
  EXPECT_FALSE(changes.banner());
  EXPECT_EQ(changes.mergeWindow()->heading(), "Merge changes to plans.md");
  EXPECT_EQ(changes.mergeWindow()->session().onDisk, kSaved + "theirs\n");
  changes.handleDiskChange();
  EXPECT_FALSE(changes.banner()) << "no check runs while the merge window is open";
  // Cancel carries no text, and closing this way puts the stored banner back together with its
  // refused-save mark.
  changes.mergeWindow()->handleMessage({"cancel", std::nullopt});
  EXPECT_FALSE(changes.mergeWindow());
  ASSERT_TRUE(changes.banner());
  EXPECT_EQ(changes.banner()->kind, BannerKind::conflict);
  EXPECT_TRUE(changes.banner()->refusedSave) << "the banner comes back as it was";

  // Another outside change meanwhile: the merge is made against the new disk text.
  writeFile(path, kSaved + "theirs, newer\n");
  // The disk is read when the merge window opens, not when the banner was raised, so no further
  // check is needed to pick up the newer text.
  changes.perform(BannerAction::openMerge);
  ASSERT_TRUE(changes.mergeWindow());
  EXPECT_EQ(changes.mergeWindow()->session().onDisk, kSaved + "theirs, newer\n");
  const std::string result = kSaved + "mine\ntheirs, newer\n";
  // The page sends the finished text as a whole; the model takes this string as the result and
  // does not merge again.
  changes.mergeWindow()->handleMessage({"apply", result});
  settle();
  EXPECT_FALSE(changes.mergeWindow());
  EXPECT_EQ(model->markdownText(), result);
  EXPECT_EQ(wren::testing::read_all(path.string()), result) << "a merge after a refused save saves";
  ASSERT_TRUE(changes.banner());
  // The banner now reports the merge, in place of the conflict that was settled.
  EXPECT_EQ(changes.banner()->kind, BannerKind::merged);
  const auto messages = history(*model);
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[1], "Changed outside Wrenfold (merged)");
}

TEST_F(OutsideChangeTest, AMergeWindowAskedForWhenTheDiskMatchesTheSaveAgainOffersNoMerge) {
  auto model = conflictToReview();
  auto& changes = model->outsideChanges();
  ASSERT_EQ(changes.banner()->merge, Merge::review);
  // The banner still offers a merge, but the outside change has been undone since it was raised.
  writeFile(path, kSaved);
  // Opening reads the disk again and finds it equal to the last save. The conflict banner stays
  // but loses its merge button, so Reload comes first.
  changes.perform(BannerAction::openMerge);
  EXPECT_FALSE(changes.mergeWindow());
  ASSERT_TRUE(changes.banner());
  EXPECT_EQ(changes.banner()->merge, Merge::none);
  EXPECT_EQ(bannerButtons(*changes.banner()).front().label, "Reload");
}

TEST_F(OutsideChangeTest, LeavingTheNoteDropsAConflictButLetsAnInformationBannerFinish) {
  for (const bool conflict : {true, false}) {
    SCOPED_TRACE(conflict ? "conflict" : "reloaded");
    auto model = openNote();
    model->setOutsideChangeMerge(OutsideChangeMerge::review);
    // The edit alone separates the two cases: with it the outside write is a conflict, without it
    // the note is simply reloaded.
    if (conflict) type(*model, kSaved + "mine\n");
    writeFile(path, kSaved + "theirs\n");
    model->outsideChanges().handleDiskChange();
    ASSERT_EQ(model->outsideChanges().banner()->kind, conflict ? BannerKind::conflict : BannerKind::reloaded);
    model->newDocument();
    settle();
    EXPECT_TRUE(model->isUntitled());
    // A conflict has no meaning once its note is closed, while a reload notice just tells what
    // happened and may run out its time.
    EXPECT_EQ(model->outsideChanges().banner().has_value(), !conflict);
    writeFile(path, kSaved);
  }
}

// Needs no file or model: the words, buttons and identifier are worked out from the state alone.
TEST(ExternalChangeBannerText, MessagesButtonsAndIdentifiersFollowTheKind) {
  struct Case {
    ExternalChangeState state;
    const char* message;
    std::vector<std::string> buttons;
    const char* identifier;
  };
  const auto conflict = [](bool refused, Merge merge, uint32_t n) {
    return ExternalChangeState{1, BannerKind::conflict, refused, "a.md", merge, n};
  };
  // The overlap rows use 1 and 2 to cover both the singular "1 part" and the plural "2 parts".
  const Case cases[] = {
      {conflict(false, Merge::overlap, 1), "\u201Ca.md\u201D changed on disk, and 1 part changed in both places.",
       {"Resolve\u2026", "Reload", "Keep mine", "Dismiss"}, "externalChangeConflict"},
      {conflict(true, Merge::overlap, 2), "\u201Ca.md\u201D changed on disk, and 2 parts changed in both places.",
       {"Resolve\u2026", "Reload", "Overwrite", "Dismiss"}, "externalChangeConflict"},
      {conflict(false, Merge::review, 0), "\u201Ca.md\u201D changed on disk, and you have unsaved edits.",
       {"Merge\u2026", "Reload", "Keep mine", "Dismiss"}, "externalChangeConflict"},
      {conflict(true, Merge::none, 0), "\u201Ca.md\u201D changed on disk, and you have unsaved edits.",
       {"Reload", "Overwrite", "Dismiss"}, "externalChangeConflict"},
      {{1, BannerKind::reloaded, false, "a.md"}, "Reloaded: \u201Ca.md\u201D changed on disk.", {"Dismiss"},
       "externalChangeInfo"},
      {{1, BannerKind::merged, false, "a.md"}, "Merged changes made outside Wrenfold into your edits.", {"Dismiss"},
       "externalChangeInfo"},
      {{1, BannerKind::deleted, false, "a.md"},
       "\u201Ca.md\u201D was deleted or moved. Your text is still open; Save puts it back.", {"Save", "Dismiss"},
       "externalChangeDeleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(bannerMessage(c.state), c.message);
    std::vector<std::string> labels;
    for (const auto& button : bannerButtons(c.state)) labels.push_back(button.label);
    // The whole list is compared, so the order of the buttons is fixed as well as their labels.
    EXPECT_EQ(labels, c.buttons);
    EXPECT_EQ(bannerIdentifier(c.state), c.identifier);
  }
}

}  // namespace
}  // namespace wren::app

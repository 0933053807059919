// The merge window's answers to its page on the real core: Apply refuses when the window's text or
// the disk moved on meanwhile (the latter offering Refresh), Refresh starts over from the disk or
// says there is nothing left to merge, and a page message of the wrong shape does nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Puts a model into a real conflict and then plays the merge page by passing messages to
// handleMessage. SetUp leaves three different texts: "base" as last saved, "mine" added in the
// window and "theirs" added on disk, with the merge window open over them. Scripts the merge model
// would run in its page are caught in `sent`, which is how the tests see its answers. What was or
// was not written is checked in the file and the document.
class MergeWindowModelTest : public ::testing::Test, protected testing::ViewModelFixture {
 protected:
  void SetUp() override {
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the note is opened.
    std::ofstream(path) << "base\n";
    model = makeModel();
    model->openPath(path.string());
    settle();
    // Under the review preference the disk check leaves a conflict for the user and does not try
    // to merge by itself.
    model->setOutsideChangeMerge(wrenfold_core::OutsideChangeMerge::review);
    model->editorTextDidChange("base\nmine\n");
    // Typed text reaches the core after a delay on the test clock; until then the disk check would
    // not see "mine".
    clock.advance(150ms);
    settle();
    disk("base\ntheirs\n");
    model->outsideChanges().handleDiskChange();
    // The merge window is opened from the conflict banner, so the disk check above has to raise
    // that banner first.
    model->outsideChanges().perform(BannerAction::openMerge);
    merge = model->outsideChanges().mergeWindow();
    ASSERT_TRUE(merge);
    // Hooked up after the window has opened, so `sent` starts empty and holds just the answers to
    // a test's own messages.
    merge->send = [this](const std::string& script) { sent.push_back(script); };
  }
  void disk(const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }
  // Looks at the newest script alone, so an earlier answer cannot satisfy a later check.
  bool lastSentSays(const std::string& words) { return !sent.empty() && sent.back().find(words) != std::string::npos; }

  fs::path path = notes.path() / "note.md";
  std::shared_ptr<EditorViewModel> model;
  std::shared_ptr<MergeWindowModel> merge;
  std::vector<std::string> sent;
};

TEST_F(MergeWindowModelTest, ApplyRefusesWhenTheWindowsTextChangedMeanwhile) {
  // Changes the session directly, so the document no longer holds the text the merge was started
  // from.
  model->session()->setContent("typed around the merge window");
  merge->handleMessage({"apply", "base\nmine\ntheirs\n"});
  EXPECT_TRUE(lastSentSays("Your document changed while this window was open. Cancel and try again."));
  EXPECT_EQ(wren::testing::read_all(path.string()), "base\ntheirs\n") << "nothing is written";
  EXPECT_EQ(model->outsideChanges().mergeWindow(), merge) << "the window stays for another try";
}

TEST_F(MergeWindowModelTest, ApplyAfterAnotherOutsideWriteOffersRefreshWhichTakesTheNewDisk) {
  disk("base\ntheirs, newer\n");
  merge->handleMessage({"apply", "base\nmine\ntheirs\n"});
  EXPECT_TRUE(lastSentSays("The file changed on disk again."));
  EXPECT_EQ(wren::testing::read_all(path.string()), "base\ntheirs, newer\n");
  merge->handleMessage({"refresh", std::nullopt});
  EXPECT_EQ(merge->session().onDisk, "base\ntheirs, newer\n");
  EXPECT_TRUE(lastSentSays("theirs, newer")) << "the page gets the new session";
  // The refreshed session matches the disk, so the same kind of message that was refused above is
  // now accepted and closes the window.
  merge->handleMessage({"apply", "base\nmine\ntheirs, newer\n"});
  EXPECT_FALSE(model->outsideChanges().mergeWindow());
  EXPECT_EQ(model->markdownText(), "base\nmine\ntheirs, newer\n");
}

TEST_F(MergeWindowModelTest, RefreshWhenTheDiskMatchesTheLastSaveHasNothingToMerge) {
  // The disk is back at the last saved text, so the edits in the window are the one remaining
  // difference.
  disk("base\n");
  merge->handleMessage({"refresh", std::nullopt});
  EXPECT_TRUE(lastSentSays("nothing left to merge. Cancel to go back."));
}

TEST_F(MergeWindowModelTest, MessagesOfTheWrongShapeDoNothing) {
  // An apply or state message without its value, an unknown name and an empty name.
  for (const MergePageMessage& message : std::vector<MergePageMessage>{
           {"apply", std::nullopt}, {"state", std::nullopt}, {"something else", "x"}, {"", std::nullopt}}) {
    merge->handleMessage(message);
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(model->outsideChanges().mergeWindow(), merge);
  EXPECT_EQ(wren::testing::read_all(path.string()), "base\ntheirs\n");
}

}  // namespace
}  // namespace wren::app

// Outside changes in a real window: another program's write reaches the banner through the file
// watcher, the conflict banner's buttons, and the merge window over the editor window, cancelled
// (the banner comes back as it was) and applied after a refused save (the merged text is written
// and kept in the note's history).
#include <gtest/gtest.h>

#include <fstream>

#include "document_window_fixture.hpp"
#include "git_fixture.hpp"
#include "merge/gtk/merge_window.hpp"
#include "outside_changes/gtk/outside_change_install.hpp"
#include "webkit_support.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using BannerKind = ExternalChangeState::Kind;
using wren::testing::read_all;

// Follows an outside write through the whole window: the file changes on disk, the watcher
// notices, the model decides and the banner or merge window shows the result. The tests write the
// file themselves, press the real banner buttons and click elements in the merge page by script,
// then poll, since each stage runs on the main loop. SetUp opens a note holding "base" and waits
// until the editor is ready. The banner and merge window are looked up anew through the window's
// parts at each use, because the merge window comes and goes.
class OutsideChangeGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() {
    // Comes before the application starts, because the notes' history is kept in git and the tests
    // read its commits.
    wren::testing::isolate_git_config();
    startApplication("com.wrenfold.tests.outsidechange");
  }
  void SetUp() override {
    path = notes.write("Note.md", "base\n");
    window = makeWindow(path, notes.str());
    window->present();
    ASSERT_TRUE(testing::spinUntil([&] { return window->editor().isReady(); }));
    model = window->model();
  }
  void TearDown() override {
    // The test's own share of the model goes before the window. The main loop then runs briefly,
    // so that work left over from closing can finish here and not in the next test.
    model.reset();
    window.reset();
    testing::spinFor(50ms);
  }
  void disk(const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }
  OutsideChangeBanner& banner() { return window->parts().find<OutsideChangeWindowPart>()->banner(); }
  bool bannerShows(const char* identifier) {
    // get_child_revealed turns true when the reveal animation has finished, whereas
    // get_reveal_child gives the wanted state at once. Waiting for a banner uses the first,
    // waiting for it to go uses the second.
    return banner().get_child_revealed() && banner().get_child()->get_name().raw() == identifier;
  }
  std::vector<std::string> buttonLabels() {
    std::vector<std::string> labels;
    for (auto* button : banner().buttons()) labels.push_back(button->get_label());
    return labels;
  }
  void click(const std::string& label) {
    for (auto* button : banner().buttons()) {
      if (button->get_label().raw() == label) {
        g_signal_emit_by_name(button->gobj(), "clicked");
        // Returns straight after the signal, since its handler may change the banner and with it
        // the buttons.
        return;
      }
    }
    ADD_FAILURE() << "no button " << label;
  }
  void type(const std::string& text) {
    model->editorTextDidChange(text);
    // Hands the text to the core at once instead of waiting out the typing delay; the wait below
    // covers the work this starts.
    model->commitTextToSession();
    ASSERT_TRUE(testing::spinUntil([&] { return !model->documentWorkPending(); }));
  }
  MergeWindow* openMergeWindow() {
    click("Merge\u2026");
    MergeWindow* merge = nullptr;
    // `merge` is looked up again on every pass, so if the wait fails the message describes the
    // last state seen. The result can then be null, which callers assert against.
    EXPECT_TRUE(testing::spinUntil([&] {
      merge = window->parts().find<OutsideChangeWindowPart>()->mergeWindow();
      return merge && merge->get_mapped() && merge->ready();
    })) << (merge ? "window" : "no window") << (merge && merge->get_mapped() ? " mapped" : "") << " banner "
        << (model->outsideChanges().banner() ? bannerMessage(*model->outsideChanges().banner()) : "none");
    return merge;
  }
  void pressInPage(MergeWindow& merge, const char* button) {
    // Clicks the element inside the page, so the page's own handler sends the message to the
    // model.
    testing::evaluateToText(merge.page().view(), std::string("document.getElementById('") + button + "').click(); ''");
  }

  std::string path;
  std::unique_ptr<DocumentWindow> window;
  std::shared_ptr<EditorViewModel> model;
};

TEST_F(OutsideChangeGui, AnotherProgramsWriteIsReloadedWithABannerThatClosesItself) {
  disk("base\ntheirs\n");
  ASSERT_TRUE(testing::spinUntil([&] { return bannerShows("externalChangeInfo"); }, 10s));
  EXPECT_EQ(banner().message().get_text(), "Reloaded: \u201CNote.md\u201D changed on disk.");
  EXPECT_EQ(model->markdownText(), "base\ntheirs\n");
  EXPECT_EQ(buttonLabels(), std::vector<std::string>{"Dismiss"});
  // Information banners close after four seconds, so the limit of ten leaves room for a slow
  // machine.
  EXPECT_TRUE(testing::spinUntil([&] { return !banner().get_reveal_child(); }, 10s));
}

TEST_F(OutsideChangeGui, TheMergeWindowCancelledBringsTheBannerBackAndAppliedAfterARefusedSaveWrites) {
  // Set before the edit and the outside write, so that the conflict is left to the user and not
  // merged automatically.
  model->setOutsideChangeMerge(wrenfold_core::OutsideChangeMerge::review);
  type("base\nmine\n");
  disk("base\ntheirs\n");
  // Starts as true so that the later check for false proves that the callback ran and reported the
  // refusal.
  bool saved = true;
  model->save([&](bool done) { saved = done; });
  ASSERT_TRUE(testing::spinUntil([&] { return bannerShows("externalChangeConflict"); }, 10s));
  EXPECT_FALSE(saved);
  EXPECT_EQ(buttonLabels(), (std::vector<std::string>{"Merge\u2026", "Reload", "Overwrite", "Dismiss"}));
  testing::spinFor(500ms);  // the watcher's check of the same change comes and goes
  ASSERT_TRUE(bannerShows("externalChangeConflict"));
  EXPECT_TRUE(model->outsideChanges().banner()->refusedSave);

  MergeWindow* merge = openMergeWindow();
  ASSERT_TRUE(merge);
  EXPECT_EQ(merge->get_transient_for(), window.get());
  EXPECT_TRUE(merge->get_modal());
  // The banner gives way as soon as the merge window opens; its conflict is kept for a cancel.
  EXPECT_FALSE(banner().get_reveal_child());
  EXPECT_FALSE(window->lookup_action("view-mode")->get_enabled()) << "the view modes wait for the merge";
  pressInPage(*merge, "cancel");
  ASSERT_TRUE(testing::spinUntil([&] { return bannerShows("externalChangeConflict"); }, 10s));
  EXPECT_FALSE(window->parts().find<OutsideChangeWindowPart>()->mergeWindow());
  EXPECT_TRUE(window->lookup_action("view-mode")->get_enabled());
  EXPECT_TRUE(model->outsideChanges().banner()->refusedSave) << "the banner comes back as it was";

  // Cancelling closed the earlier merge window, so its pointer is stale and a new one has to be
  // fetched.
  merge = openMergeWindow();
  ASSERT_TRUE(merge);
  // Both sides added a line after "base": one conflict, settled by taking both.
  pressInPage(*merge, "take-both-yours");
  pressInPage(*merge, "apply");
  // A merge that follows a refused save also saves, so the file itself changes without another
  // call to save.
  ASSERT_TRUE(testing::spinUntil([&] { return read_all(path) == "base\nmine\ntheirs\n"; }, 10s)) << read_all(path);
  EXPECT_TRUE(testing::spinUntil([&] { return !window->parts().find<OutsideChangeWindowPart>()->mergeWindow(); }));
  EXPECT_EQ(model->markdownText(), "base\nmine\ntheirs\n");
  // Unsaved edits put a bullet before the name, so the bare name shows that the save has finished.
  EXPECT_TRUE(testing::spinUntil([&] { return window->get_title() == "Note.md"; }));
  std::vector<std::string> messages;
  for (const auto& commit : model->session()->getGitHistory().commits) messages.push_back(commit.message);
  // The history lists the newest commit first: index 0 is the saved merge and index 1 the version
  // found on disk before it.
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[1], "Changed outside Wrenfold (merged)") << "the outside version is kept before the merge";
}

}  // namespace
}  // namespace wren::app

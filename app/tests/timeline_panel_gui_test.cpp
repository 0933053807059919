// The file timeline in a real window: a note saved three times lists three versions; Restore on
// a note with unsaved edits asks first and only then puts the version back; a failed commit shows
// why and keeps the message typed.
#include <gtest/gtest.h>

#include "dialog_support.hpp"
#include "document_window_fixture.hpp"
#include "git_fixture.hpp"
#include "history/gtk/timeline_panel.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using wren::testing::read_all;

// Drives a real document window and its timeline panel through the same calls the widgets make,
// then checks the file on disk, the model's text and the panel's state. A test calls open() first,
// since it fills the window and model that the other helpers use. Saving and listing finish later
// on the main loop, so helpers and tests spin until a condition holds.
class TimelinePanelGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() {
    wren::testing::isolate_git_config();
    startApplication("com.wrenfold.tests.timeline");
  }
  void open(const std::optional<std::string>& path) {
    window = makeWindow(path, notes.str());
    window->present();
    ASSERT_TRUE(testing::spinUntil([&] { return window->editor().isReady() && !window->model()->documentWorkPending(); }));
    model = window->model();
  }
  // Waits for the callback, so one save has ended before the next begins. The callback's bool is
  // ignored; the caller's version count is what shows that the saves took effect.
  void saveAs(const std::string& text) {
    model->editorTextDidChange(text);
    bool done = false;
    model->save([&](bool) { done = true; });
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
  }
  TimelinePanel& showTimeline() {
    window->panels().setShowingTimeline(true);
    TimelinePanel* panel = nullptr;
    // Looks the panel up again on each turn until it exists and is mapped. EXPECT is used because
    // ASSERT_TRUE only compiles in a function returning void.
    EXPECT_TRUE(testing::spinUntil([&] {
      panel = dynamic_cast<TimelinePanel*>(window->content().panel(PanelState::ActivePane::timeline));
      return panel && panel->get_mapped();
    }));
    return *panel;
  }
  // Drops the test's hold on the model before the window goes, then turns the loop briefly so that
  // leftover work runs before the next test.
  void TearDown() override {
    model.reset();
    window.reset();
    testing::spinFor(50ms);
  }

  std::unique_ptr<DocumentWindow> window;
  std::shared_ptr<EditorViewModel> model;
};

TEST_F(TimelinePanelGui, ThreeSavesListThreeVersionsAndRestoringOverUnsavedEditsAsksFirst) {
  const std::string path = notes.write("Note.md", "");
  open(path);
  for (const char* text : {"one\n", "one\ntwo\n", "one\ntwo\nthree\n"}) saveAs(text);
  TimelinePanel& panel = showTimeline();
  ASSERT_TRUE(testing::spinUntil([&] { return panel.listedCount() == 3; })) << panel.listedCount();

  model->editorTextDidChange("typed, not saved\n");
  // Versions count from the newest at 0, so of three saves index 2 is the oldest, "one\n".
  panel.restore(2);
  AdwMessageDialog* dialog = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] { return (dialog = testing::openDialog()) != nullptr; }));
  EXPECT_EQ(model->markdownText(), "typed, not saved\n") << "nothing changes before the answer";
  adw_message_dialog_response(dialog, "discard");
  ASSERT_TRUE(testing::spinUntil([&] { return read_all(path) == "one\n"; })) << read_all(path);
  EXPECT_EQ(model->markdownText(), "one\n");
  EXPECT_TRUE(testing::spinUntil([&] { return panel.listedCount() == 4; })) << "the restore is a version too";
  EXPECT_FALSE(panel.problem().get_visible());
}

TEST_F(TimelinePanelGui, AFailedCommitShowsWhyAndKeepsTheMessage) {
  open(std::nullopt);
  TimelinePanel& panel = showTimeline();
  EXPECT_FALSE(panel.commitButton().get_sensitive()) << "no message, no commit";
  panel.message().set_text("first draft");
  EXPECT_TRUE(panel.commitButton().get_sensitive());
  // The checks follow without spinning, so the failure must be on show by the time this call
  // returns.
  panel.commitTyped();
  EXPECT_TRUE(panel.problem().get_visible());
  EXPECT_TRUE(panel.problem().get_text().raw().starts_with("Couldn't save a version: ")) << panel.problem().get_text();
  EXPECT_EQ(panel.message().get_text().raw(), "first draft");
}

}  // namespace
}  // namespace wren::app

// The file timeline in a real window: a note saved three times lists three versions; View Diff,
// pressed, opens the diff page on the right pair and Return closes it; the unsaved edits' diff;
// Restore on a note with unsaved edits asks first and only then puts the version back; a failed
// commit shows why and keeps the message typed; the header's button closes the panel, an empty
// history says how versions come, the rows' dots are joined but for the last, and Return in the
// message field commits nothing.
#include <gtest/gtest.h>

#include "dialog_support.hpp"
#include "document_window_fixture.hpp"
#include "git_fixture.hpp"
#include "history/gtk/timeline_panel.hpp"
#include "webkit_support.hpp"
#include "widget_lookup.hpp"
#include "x11_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using wren::testing::read_all;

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
  void saveAs(const std::string& text) {
    model->editorTextDidChange(text);
    bool done = false;
    model->save([&](bool) { done = true; });
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
  }
  TimelinePanel& showTimeline() {
    window->panels().setShowingTimeline(true);
    TimelinePanel* panel = nullptr;
    EXPECT_TRUE(testing::spinUntil([&] {
      panel = dynamic_cast<TimelinePanel*>(window->content().panel(PanelState::ActivePane::timeline));
      return panel && panel->get_mapped();
    }));
    return *panel;
  }
  // The two sides the open diff sheet's page shows, once its page is ready, as "old|new".
  std::string sheetTexts(TimelinePanel& panel) {
    EXPECT_TRUE(testing::spinUntil([&] { return panel.diffSheet() && panel.diffSheet()->diffView().isReady(); }));
    if (!panel.diffSheet()) return "no sheet: " + panel.problem().get_text();
    return testing::evaluateToText(panel.diffSheet()->diffView().page().view(),
                                   "diffEditor.getModel().original.getValue() + '|' + "
                                   "diffEditor.getModel().modified.getValue()")
        .value_or("no answer");
  }
  // The changed line ranges the open sheet's diff editor worked out, as "old start,end>new start,end"
  // joined by ";", once it has any.
  std::string sheetLineChanges(TimelinePanel& panel) {
    std::string changes = "not computed";
    testing::spinUntil([&] {
      changes = testing::evaluateToText(panel.diffSheet()->diffView().page().view(),
                                        "(function () { var c = diffEditor.getLineChanges(); return c ? c.map("
                                        "function (x) { return x.originalStartLineNumber + ',' + x.originalEndLineNumber"
                                        " + '>' + x.modifiedStartLineNumber + ',' + x.modifiedEndLineNumber; }).join(';')"
                                        " : 'not computed'; })()")
                    .value_or("no answer");
      return changes != "not computed";
    });
    return changes;
  }
  // The row button so named that stands highest in the panel: the newest version's.
  Gtk::Widget* topmost(TimelinePanel& panel, const std::string& name) {
    const auto placed = testing::placedTopToBottom(panel, name);
    return placed.empty() ? nullptr : placed.front();
  }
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

TEST_F(TimelinePanelGui, ViewDiffOpensTheDiffPageOnTheRightPairAndReturnClosesIt) {
  // The comparison views take their own text size, not the editor's (the suite's config home is
  // its own, so nothing else reads this value).
  app->userDefaults().setNumber("fontSize", 19);
  const std::string path = notes.write("Note.md", "");
  open(path);
  for (const char* text : {"one\n", "one\ntwo\n", "one\ntwo\nthree\n"}) saveAs(text);
  TimelinePanel& panel = showTimeline();
  ASSERT_TRUE(testing::spinUntil([&] { return panel.listedCount() == 3 && topmost(panel, "rt.history.viewDiff"); }));
  EXPECT_FALSE(panel.unsavedChangesButton().get_visible()) << "nothing unsaved";

  // The newest row's own button, clicked with the pointer.
  Gtk::Widget* newest = topmost(panel, "rt.history.viewDiff");
  const auto middle = testing::surfacePoint(*newest, newest->get_width() / 2.0, newest->get_height() / 2.0);
  ASSERT_TRUE(middle);
  ASSERT_TRUE(testing::clickAt(*window, middle->first, middle->second));
  EXPECT_EQ(sheetTexts(panel), "one\ntwo\n|one\ntwo\nthree\n") << "the newest against the one before it";
  EXPECT_FALSE(panel.diffSheet()->subtitle().get_text().raw().ends_with("compared with an empty document"));
  EXPECT_EQ(sheetLineChanges(panel), "2,0>3,3") << "the third line shows as added";
  EXPECT_EQ(testing::evaluateToText(panel.diffSheet()->diffView().page().view(),
                                    "String(diffEditor.getModifiedEditor().getOption(monaco.editor.EditorOption.fontSize))"),
            "19");
  app->userDefaults().remove("fontSize");
  ASSERT_TRUE(testing::xdotool({"windowfocus", "--sync", testing::xWindowId(*panel.diffSheet())}));
  ASSERT_TRUE(testing::spinUntil([&] { return panel.diffSheet()->is_active(); }));
  ASSERT_TRUE(testing::xtestKey("Return"));
  EXPECT_TRUE(testing::spinUntil([&] { return panel.diffSheet() == nullptr; })) << "Return is Done";

  panel.viewDiff(2);
  EXPECT_EQ(sheetTexts(panel), "|one\n") << "the oldest against an empty document";
  EXPECT_TRUE(panel.diffSheet()->subtitle().get_text().raw().ends_with(
      " \u00B7 first version shown, compared with an empty document"));
  panel.diffSheet()->doneButton().activate();
  ASSERT_TRUE(testing::spinUntil([&] { return panel.diffSheet() == nullptr; }));

  model->editorTextDidChange("one\ntyped\n");
  ASSERT_TRUE(testing::spinUntil([&] { return panel.unsavedChangesButton().get_visible(); }))
      << "the row shows once the core holds the unsaved text";
  ASSERT_TRUE(panel.unsavedChangesButton().activate());
  EXPECT_EQ(sheetTexts(panel), "one\ntwo\nthree\n|one\ntyped\n") << "the newest version against the editor";
  EXPECT_EQ(panel.diffSheet()->heading().get_text().raw(), "Unsaved changes");
}

// The text of every label under `root`, in tree order.
void collectLabels(Gtk::Widget& root, std::vector<std::string>& texts) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&root)) texts.push_back(label->get_text());
  for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) collectLabels(*child, texts);
}

TEST_F(TimelinePanelGui, AnEmptyHistorySaysHowVersionsComeAndReturnInTheMessageCommitsNothing) {
  const std::string path = notes.write("Note.md", "");
  open(path);
  TimelinePanel& panel = showTimeline();
  ASSERT_TRUE(testing::spinUntil([&] { return panel.emptyState().get_visible(); }));
  std::vector<std::string> texts;
  collectLabels(const_cast<Gtk::Box&>(panel.emptyState()), texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"No Version History", "Save files to create versions automatically."}));
  EXPECT_EQ(panel.message().get_placeholder_text(), "Commit message...");

  panel.message().set_text("by hand");
  g_signal_emit_by_name(panel.message().gobj(), "activate");  // what Return in the field does
  testing::spinFor(500ms);
  EXPECT_EQ(panel.message().get_text(), "by hand") << "Return leaves the message as typed";
  EXPECT_EQ(panel.listedCount(), 0u) << "and records no version";
  EXPECT_TRUE(panel.emptyState().get_visible());
}

TEST_F(TimelinePanelGui, VersionDotsAreJoinedButForTheLastAndTheHeaderButtonClosesThePanel) {
  const std::string path = notes.write("Note.md", "");
  open(path);
  for (const char* text : {"one\n", "one\ntwo\n"}) saveAs(text);
  TimelinePanel& panel = showTimeline();
  ASSERT_TRUE(testing::spinUntil([&] { return testing::placedTopToBottom(panel, "rt.history.marker").size() == 2; }));
  EXPECT_FALSE(panel.emptyState().get_visible());
  const auto dots = testing::placedTopToBottom(panel, "rt.history.marker");
  EXPECT_TRUE(dots[0]->get_next_sibling()->get_visible()) << "the newest dot is joined to the next";
  EXPECT_FALSE(dots[1]->get_next_sibling()->get_visible()) << "the oldest has no line below it";

  Gtk::Widget* header = testing::findNamed(panel, "rt.history.header");
  ASSERT_TRUE(header);
  std::vector<std::string> texts;
  collectLabels(*header, texts);
  EXPECT_EQ(texts, std::vector<std::string>{"Version History"});
  Gtk::Widget* close = testing::findNamed(*header, "rt.history.close");
  ASSERT_TRUE(close);
  const auto middle = testing::surfacePoint(*close, close->get_width() / 2.0, close->get_height() / 2.0);
  ASSERT_TRUE(middle);
  ASSERT_TRUE(testing::clickAt(*window, middle->first, middle->second));
  EXPECT_TRUE(testing::spinUntil([&] { return !window->panels().showingTimeline(); }));
}

TEST_F(TimelinePanelGui, AFailedCommitShowsWhyAndKeepsTheMessage) {
  open(std::nullopt);
  TimelinePanel& panel = showTimeline();
  EXPECT_FALSE(panel.commitButton().get_sensitive()) << "no message, no commit";
  panel.message().set_text("first draft");
  EXPECT_TRUE(panel.commitButton().get_sensitive());
  panel.commitTyped();
  ASSERT_TRUE(testing::spinUntil([&] { return panel.problem().get_visible(); }));
  EXPECT_TRUE(panel.problem().get_text().raw().starts_with("Couldn't save a version: ")) << panel.problem().get_text();
  EXPECT_EQ(panel.message().get_text().raw(), "first draft");
}

}  // namespace
}  // namespace wren::app

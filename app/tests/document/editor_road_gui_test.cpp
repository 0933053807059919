// The editor road in a real window, typed with real X key events: after each way the window takes
// in a text equal to the one on screen (the file deleted and written back, renamed away and back,
// the merge window's Take yours, a Reload equal to the disk, a restore equal to the editor) a word
// typed marks the window unsaved and Ctrl+S writes it; Commit Version with and without edits, and
// a restore from the sidebar's history search, leave the window saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "document_window_fixture.hpp"
#include "git_fixture.hpp"
#include "history/gtk/timeline_panel.hpp"
#include "history/version_history_model.hpp"
#include "merge/gtk/merge_window.hpp"
#include "outside_changes/gtk/outside_change_install.hpp"
#include "shell/gtk/action_installer.hpp"
#include "sidebar/gtk/sidebar_view.hpp"
#include "webkit_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using wren::testing::read_all;

class EditorRoadGui : public testing::DocumentWindowFixture {
 public:
  static void SetUpTestSuite() {
    wren::testing::isolate_git_config();
    startApplication("com.wrenfold.tests.editorroad");
    installAccelerators(*application);
  }
  void TearDown() override {
    model.reset();
    window.reset();
    testing::spinFor(50ms);
  }
  // A window on the note `name` holding `text`, saved, with the editor ready for keys.
  void open(const std::string& name, const std::string& text) {
    this->name = name;
    path = notes.write(name, text);
    window = makeWindow(path, notes.str());
    window->presentWhenReady();
    ASSERT_TRUE(testing::spinUntil([&] {
      return window->get_mapped() && window->editor().isReady() && !window->model()->documentWorkPending();
    }));
    model = window->model();
    focusEditor();
  }
  void focusEditor() {
    ASSERT_TRUE(testing::xdotool({"windowfocus", "--sync", testing::xWindowId(*window)}));
    window->editor().widget().grab_focus();
    ASSERT_TRUE(testing::spinUntil([&] { return window->is_active(); }));
  }
  std::string editorText() {
    return testing::evaluateToText(window->editor().webView(), "window.editor ? window.editor.getValue() : ''")
        .value_or("");
  }
  std::pair<int64_t, int64_t> generations() const {
    return {model->documentGeneration(), model->externalEditGeneration()};
  }
  void disk(const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }
  // Types `word` at the end of the note and waits until the window holds it.
  void typeAtEnd(const std::string& word) {
    ASSERT_TRUE(testing::xtestKey("End", true));
    ASSERT_TRUE(testing::xtestType(word, 15ms));
    ASSERT_TRUE(testing::spinUntil([&] { return model->markdownText().ends_with(word); }))
        << "the window holds \"" << model->markdownText() << "\", the editor \"" << editorText() << "\"";
  }
  void clickBanner(const std::string& label) {
    for (auto* button : window->parts().find<OutsideChangeWindowPart>()->banner().buttons()) {
      if (button->get_label().raw() == label) {
        g_signal_emit_by_name(button->gobj(), "clicked");
        return;
      }
    }
    ADD_FAILURE() << "no banner button " << label;
  }
  bool bannerOffers(const std::string& label) {
    for (auto* button : window->parts().find<OutsideChangeWindowPart>()->banner().buttons()) {
      if (button->get_label().raw() == label && window->parts().find<OutsideChangeWindowPart>()->banner().get_child_revealed()) return true;
    }
    return false;
  }
  TimelinePanel& showTimeline() {
    window->activate_action("win.commit-version");
    TimelinePanel* panel = nullptr;
    EXPECT_TRUE(testing::spinUntil([&] {
      panel = dynamic_cast<TimelinePanel*>(window->content().panel(PanelState::ActivePane::timeline));
      return panel && panel->get_mapped();
    }));
    return *panel;
  }
  std::vector<wrenfold_core::CommitInfo> versions() { return model->session()->getGitHistory().commits; }

  // Until the text typed has reached the core (150 ms after the last key).
  void waitUntilTheCoreHoldsTheText() {
    ASSERT_TRUE(testing::spinUntil([&] {
      return !model->documentWorkPending() && model->session()->getDocumentState().content == model->markdownText();
    }));
  }
  void waitForNewGenerations(std::pair<int64_t, int64_t> from) {
    ASSERT_TRUE(testing::spinUntil([&] { return generations() != from && !model->documentWorkPending(); }, 10s))
        << "the window took nothing in";
  }
  void waitUntilUnsaved() {
    ASSERT_TRUE(testing::spinUntil([&] { return window->get_title().raw() == "\u2022 " + name; }, 10s))
        << "the title is " << window->get_title();
  }
  void waitUntilSaved() {
    ASSERT_TRUE(testing::spinUntil([&] { return window->get_title().raw() == name; }, 10s))
        << "the title is " << window->get_title();
  }

  std::string name, path;
  std::unique_ptr<DocumentWindow> window;
  std::shared_ptr<EditorViewModel> model;
};

// Each way a window takes in a text equal to its own: `takeIn` does it and waits until the window
// has. The note is open and saved as "one" before it.
struct EqualText {
  const char* way;
  std::function<void(EditorRoadGui&)> takeIn;
};

TEST_F(EditorRoadGui, AfterAnEqualTextIsTakenInTheNextWordIsUnsavedAndCtrlSWritesIt) {
  const EqualText cases[] = {
      {"the file deleted and written back with the same bytes",
       [](EditorRoadGui& t) {
         const auto from = t.generations();
         const std::string bytes = read_all(t.path);
         fs::remove(t.path);
         t.waitUntilUnsaved();  // a deleted note's text counts as unsaved
         std::ofstream(t.path) << bytes;
         t.waitForNewGenerations(from);
       }},
      {"the file renamed away and back",
       [](EditorRoadGui& t) {
         const auto from = t.generations();
         fs::rename(t.path, t.path + ".away");
         t.waitUntilUnsaved();
         fs::rename(t.path + ".away", t.path);
         t.waitForNewGenerations(from);
       }},
      {"the merge window's Take yours, applied",
       [](EditorRoadGui& t) {
         t.typeAtEnd(" mine");
         const std::string mine = t.model->markdownText();
         t.waitUntilTheCoreHoldsTheText();
         t.disk("one theirs");
         ASSERT_TRUE(testing::spinUntil([&] { return t.bannerOffers("Resolve\u2026"); }, 10s));
         const auto from = t.generations();
         t.clickBanner("Resolve\u2026");
         MergeWindow* merge = nullptr;
         ASSERT_TRUE(testing::spinUntil([&] {
           merge = t.window->parts().find<OutsideChangeWindowPart>()->mergeWindow();
           return merge && merge->get_mapped() && merge->ready();
         }));
         for (const char* button : {"take-yours", "apply"}) {
           testing::evaluateToText(merge->page().view(),
                                   std::string("document.getElementById('") + button + "').click(); ''");
         }
         ASSERT_TRUE(testing::spinUntil([&] { return !t.window->parts().find<OutsideChangeWindowPart>()->mergeWindow(); }, 10s));
         t.waitForNewGenerations(from);
         EXPECT_EQ(t.model->markdownText(), mine) << "yours is the text on screen";
         t.focusEditor();
       }},
      {"Reload, the disk holding the text on screen",
       [](EditorRoadGui& t) {
         t.model->setOutsideChangeMerge(wrenfold_core::OutsideChangeMerge::review);
         t.typeAtEnd(" again");
         t.waitUntilTheCoreHoldsTheText();
         t.disk(t.model->markdownText());
         ASSERT_TRUE(testing::spinUntil([&] { return t.bannerOffers("Reload"); }, 10s));
         const auto from = t.generations();
         t.clickBanner("Reload");
         t.waitForNewGenerations(from);
       }},
      {"the newest version restored over the same text",
       [](EditorRoadGui& t) {
         // The note's first version is made by its first save.
         t.typeAtEnd(" kept");
         ASSERT_TRUE(testing::xtestKey("s", true));
         t.waitUntilSaved();
         const auto& history = t.window->parts().share<VersionHistoryModel>();
         ASSERT_TRUE(testing::spinUntil([&] { return !history->loading() && !history->fileHistory().empty(); }));
         const auto from = t.generations();
         ASSERT_EQ(history->revertToCommit(history->fileHistory().front().hash).kind,
                   VersionHistoryModel::Outcome::Kind::done);
         t.waitForNewGenerations(from);
       }},
  };
  int note = 0;
  for (const EqualText& taken : cases) {
    SCOPED_TRACE(taken.way);
    open("Note" + std::to_string(note++) + ".md", "one");
    taken.takeIn(*this);
    if (HasFatalFailure()) return;
    const std::string shown = editorText();
    EXPECT_EQ(shown, model->markdownText());
    typeAtEnd(" typed");
    waitUntilUnsaved();
    ASSERT_TRUE(testing::xtestKey("s", true));
    waitUntilSaved();
    EXPECT_EQ(read_all(path), shown + " typed");
    EXPECT_EQ(editorText(), shown + " typed");
    TearDown();
  }
}

// What the window is left with by a commit or a restore that writes the note through its history:
// `act` does it and checks what the history gained.
struct HistoryWrite {
  const char* way;
  std::function<void(EditorRoadGui&, TimelinePanel&)> act;
};

// The description is typed into the timeline's box, then a word into the editor, and Commit
// pressed at once: the word is still on its way from the page and 150 ms from the core.
void commitRightAfterTyping(EditorRoadGui& t, TimelinePanel& panel, const std::string& word,
                            const std::string& description) {
  ASSERT_TRUE(panel.message().grab_focus());
  ASSERT_TRUE(testing::xtestType(description, 15ms));
  ASSERT_TRUE(testing::spinUntil([&] { return panel.message().get_text().raw() == description; }));
  t.focusEditor();
  ASSERT_TRUE(testing::xtestKey("End", true));
  ASSERT_TRUE(testing::xtestType(word, 15ms));
  ASSERT_TRUE(panel.commitButton().activate());
}

TEST_F(EditorRoadGui, CommitVersionAndASidebarRestoreLeaveTheNoteSavedAsTheHistoryHoldsIt) {
  const HistoryWrite cases[] = {
      {"Commit Version with a word typed just before",
       [](EditorRoadGui& t, TimelinePanel& panel) {
         const size_t before = t.versions().size();
         commitRightAfterTyping(t, panel, " last", "with the last word");
         ASSERT_TRUE(testing::spinUntil([&] { return panel.message().get_text().empty(); }, 10s))
             << "the box is emptied once the version is in; " << panel.problem().get_text();
         ASSERT_EQ(t.versions().size(), before + 1);
         const auto newest = t.versions().front();
         EXPECT_EQ(newest.message, "with the last word");
         EXPECT_EQ(t.model->session()->getGitContentAtCommit(newest.hash), "one two last");
         EXPECT_FALSE(panel.problem().get_visible()) << panel.problem().get_text();
       }},
      {"Commit Version on a note unchanged since its last version",
       [](EditorRoadGui& t, TimelinePanel& panel) {
         const size_t before = t.versions().size();
         commitRightAfterTyping(t, panel, "", "nothing new");
         ASSERT_TRUE(testing::spinUntil([&] { return panel.problem().get_visible(); }, 10s));
         EXPECT_NE(panel.problem().get_text().raw().find("not kept"), std::string::npos) << panel.problem().get_text();
         EXPECT_EQ(panel.message().get_text().raw(), "nothing new") << "kept for another try";
         EXPECT_EQ(t.versions().size(), before);
       }},
      {"a version restored from the sidebar's history search",
       [](EditorRoadGui& t, TimelinePanel&) {
         t.typeAtEnd(" three");
         ASSERT_TRUE(testing::xtestKey("s", true));
         t.waitUntilSaved();
         ASSERT_TRUE(testing::spinUntil([&] { return t.versions().size() == 2; }));
         const std::string oldest = t.versions().back().hash;
         const size_t before = t.versions().size();
         t.window->panels().setShowingWorkspace(true);
         SidebarView* sidebar = nullptr;
         ASSERT_TRUE(testing::spinUntil([&] {
           sidebar = dynamic_cast<SidebarView*>(t.window->content().panel(PanelState::ActivePane::workspace));
           return sidebar != nullptr;
         }));
         sidebar->workspace().restoreVersion(t.path, oldest);
         ASSERT_TRUE(testing::spinUntil([&] { return read_all(t.path) == "one two" && t.editorText() == "one two"; }, 10s))
             << "the file holds \"" << read_all(t.path) << "\", the editor \"" << t.editorText() << "\"";
         EXPECT_EQ(t.versions().size(), before + 1) << "the restore is itself a version";
         t.focusEditor();
       }},
  };
  int note = 0;
  for (const HistoryWrite& written : cases) {
    SCOPED_TRACE(written.way);
    open("Kept" + std::to_string(note++) + ".md", "one");
    // The note's first version, so that there is one to compare with and to restore.
    typeAtEnd(" two");
    ASSERT_TRUE(testing::xtestKey("s", true));
    waitUntilSaved();
    TimelinePanel& panel = showTimeline();
    written.act(*this, panel);
    if (HasFatalFailure()) return;
    waitUntilSaved();
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_FALSE(panel.unsavedChangesButton().get_visible());
    EXPECT_EQ(read_all(path), editorText());
    // Nothing is left unsaved, so a save has nothing to add to the history.
    const size_t kept = versions().size();
    ASSERT_TRUE(testing::xtestKey("s", true));
    ASSERT_TRUE(testing::spinUntil([&] { return !model->documentWorkPending(); }));
    waitUntilSaved();
    EXPECT_EQ(versions().size(), kept);
    // And typing goes on being taken: the next word marks the note unsaved.
    typeAtEnd(" more");
    waitUntilUnsaved();
    TearDown();
  }
}

}  // namespace
}  // namespace wren::app

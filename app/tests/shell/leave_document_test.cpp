// The window's unsaved-changes decisions with scripted answers: closing, quitting, New, Open from
// an untitled note, Save As onto a file open elsewhere, and the editor's text taken first.
#include <gtest/gtest.h>

#include <deque>

#include "shell/leave_document.hpp"
#include "shell/window_registry.hpp"
#include "temp_dir.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using wren::testing::read_all;

// Answers each question with the next scripted answer and records what was asked.
struct ScriptedAsker : DocumentAsker {
  void askUnsaved(const UnsavedPrompt& prompt, std::function<void(UnsavedChoice)> answer) override {
    asked.push_back(prompt.heading);
    // A question beyond the script fails the test and returns without an answer, so the decision
    // that asked it simply goes no further.
    ASSERT_FALSE(choices.empty()) << "asked more than scripted: " << prompt.heading;
    const UnsavedChoice choice = choices.front();
    // The choice is removed before the answer is given, because the answer runs at once and may
    // lead to the next question inside this same call.
    choices.pop_front();
    answer(choice);
  }
  void chooseSavePath(const std::string& suggestedName, std::function<void(std::optional<std::string>)> chosen) override {
    asked.push_back("save as " + suggestedName);
    // An unset path is passed on as no choice, as if the dialog had been dismissed.
    chosen(savePath);
  }
  void chooseFileToOpen(std::function<void(std::optional<std::string>)> chosen) override {
    asked.push_back("open");
    chosen(openPath);
  }

  std::deque<UnsavedChoice> choices;
  std::optional<std::string> savePath, openPath;
  std::vector<std::string> asked;
};

class LeaveDocumentTest : public ::testing::Test, protected testing::ViewModelFixture {
 protected:
  // One window's worth of state without any widgets. leave is built from the model and the asker,
  // so it is declared after them and destroyed before them.
  struct Window {
    std::shared_ptr<EditorViewModel> model;
    ScriptedAsker asker;
    std::string pageText;  // what the editor page shows, handed over before each decision
    std::unique_ptr<LeaveDocument> leave;
    int closed = 0;
  };

  std::unique_ptr<Window> makeWindow(const std::optional<std::string>& file = std::nullopt) {
    auto window = std::make_unique<Window>();
    window->model = makeModel();
    if (file) window->model->openPath(*file);
    // Opening has to finish before the page text is taken from the model; otherwise the next
    // decision would hand over the text from before the file was loaded.
    settle();
    window->pageText = window->model->markdownText();
    // The callback keeps this raw pointer. It stays valid when the unique_ptr is returned, because
    // the Window itself does not move.
    Window* w = window.get();
    // Stands in for asking the page for its text: the model receives pageText first, and only then
    // does the decision go on. Tests make a note dirty by changing pageText alone.
    window->leave = std::make_unique<LeaveDocument>(*window->model, window->asker, [w](std::function<void()> then) {
      w->model->editorTextDidChange(w->pageText);
      then();
    });
    return window;
  }
  // Asks as a close request does, and lets the work it asked for run; the window "closes" by
  // counting.
  bool requestClose(Window& window) {
    // The result is the answer at the moment of the request. A close that is granted later arrives
    // through the callback while settle runs, so both have to be looked at.
    const bool now = window.leave->mayClose([&window] { ++window.closed; });
    settle();
    return now;
  }
};

TEST_F(LeaveDocumentTest, ClosingADirtyNoteAsksAndSavesDiscardsOrStays) {
  const std::string path = notes.write("a.md", "saved");
  const struct {
    UnsavedChoice choice;
    const char* onDisk;
    int closed;
  } cases[] = {
      {UnsavedChoice::save, "typed", 1},
      {UnsavedChoice::discard, "saved", 1},
      {UnsavedChoice::cancel, "saved", 0},
  };
  for (const auto& c : cases) {
    // The Save case leaves "typed" on disk, so each case starts by putting the file back.
    notes.write("a.md", "saved");
    auto window = makeWindow(path);
    window->pageText = "typed";
    window->asker.choices = {c.choice};
    // The request is refused in all three cases, even for Discard. Where the answer allows it, the
    // close comes afterwards through the callback, and the next request is let through.
    EXPECT_FALSE(requestClose(*window));
    EXPECT_EQ(window->asker.asked, (std::vector<std::string>{"Save Changes?"}));
    EXPECT_EQ(read_all(path), c.onDisk);
    EXPECT_EQ(window->closed, c.closed);
    if (c.closed) {
      EXPECT_TRUE(requestClose(*window)) << "the close it started goes through";
    }
  }
}

TEST_F(LeaveDocumentTest, ARefusedSaveKeepsTheWindowOpenAndACleanOneClosesAtOnce) {
  const std::string path = notes.write("a.md", "saved");
  auto window = makeWindow(path);
  window->pageText = "mine";
  notes.write("a.md", "theirs");  // the save is refused: the file changed on disk
  window->asker.choices = {UnsavedChoice::save};
  EXPECT_FALSE(requestClose(*window));
  EXPECT_EQ(window->closed, 0);
  EXPECT_EQ(read_all(path), "theirs");
  EXPECT_TRUE(window->model->hasUnsavedChanges());

  auto clean = makeWindow(notes.write("b.md", "b"));
  // A clean window also refuses the first request: its text is handed over first, and then it
  // closes through the callback with no question asked.
  EXPECT_FALSE(requestClose(*clean));
  EXPECT_EQ(clean->closed, 1);
  EXPECT_TRUE(clean->asker.asked.empty());
}

// The close prompt's Save closes only once the save has succeeded, and not when keys were typed
// while it ran: those words exist nowhere else.
TEST_F(LeaveDocumentTest, TheClosePromptsSaveClosesOnlyAfterItAndNotOverWordsTypedMeanwhile) {
  const std::string path = notes.write("a.md", "saved");
  auto window = makeWindow(path);
  window->pageText = "typed";
  window->asker.choices = {UnsavedChoice::save};
  // Called directly, since requestClose would settle and let the save finish before the test can
  // type into it.
  EXPECT_FALSE(window->leave->mayClose([&] { ++window->closed; }));
  EXPECT_EQ(window->closed, 0) << "asked for, not yet done";
  window->model->editorTextDidChange("typed, and more while it saved");
  settle();
  EXPECT_EQ(read_all(path), "typed");
  EXPECT_EQ(window->closed, 0);
  EXPECT_EQ(window->model->markdownText(), "typed, and more while it saved");

  // The page must catch up with the model here, or the next handover would put the old "typed"
  // back over the newer words.
  window->pageText = window->model->markdownText();
  window->asker.choices = {UnsavedChoice::save};
  EXPECT_FALSE(requestClose(*window));
  EXPECT_EQ(window->closed, 1);
  EXPECT_EQ(read_all(path), "typed, and more while it saved");
}

// Until a save's result is in, nothing says the note was written: closing meanwhile asks.
TEST_F(LeaveDocumentTest, ClosingWhileASaveRunsAsksFirst) {
  const std::string path = notes.write("a.md", "saved");
  auto window = makeWindow(path);
  window->pageText = "typed";
  // There is no settle after this, so the save has been asked for but its result is not in when
  // the close is requested.
  window->leave->save();
  window->asker.choices = {UnsavedChoice::cancel};
  EXPECT_FALSE(window->leave->mayClose([&] { ++window->closed; }));
  EXPECT_EQ(window->asker.asked, (std::vector<std::string>{"Save Changes?"}));
  settle();
  EXPECT_EQ(read_all(path), "typed");
  EXPECT_EQ(window->closed, 0);
  EXPECT_FALSE(requestClose(*window));
  EXPECT_EQ(window->closed, 1) << "written and clean: no question";
}

TEST_F(LeaveDocumentTest, SaveWritesTheTextOnScreenAndAnUntitledNoteAsksForAName) {
  const std::string path = notes.write("a.md", "old");
  auto window = makeWindow(path);
  // The model is one step behind the page. Saving without the handover would write "typed".
  window->model->editorTextDidChange("typed");
  window->pageText = "typed, and the last word";  // not yet handed over when Save was pressed
  window->leave->save();
  settle();
  EXPECT_EQ(read_all(path), "typed, and the last word");
  EXPECT_FALSE(window->model->hasUnsavedChanges());

  auto untitled = makeWindow();
  untitled->pageText = "new note";
  untitled->asker.savePath = notes.file("new.md");
  untitled->leave->save();
  settle();
  EXPECT_EQ(untitled->asker.asked, (std::vector<std::string>{"save as Untitled.md"}));
  EXPECT_EQ(read_all(notes.file("new.md")), "new note");
}

// Quitting asks the windows in turn and closes none before all have answered: a Cancel at any
// prompt ends the quit with every window open on its text, the ones already answered included.
TEST_F(LeaveDocumentTest, QuittingClosesNoWindowUntilEveryOneHasAnsweredAndACancelKeepsThemAll) {
  const std::vector<std::string> paths = {notes.file("a.md"), notes.file("b.md"), notes.file("c.md")};
  // Answers alternate by index: windows 0 and 2 save, window 1 discards.
  const std::vector<UnsavedChoice> earlier = {UnsavedChoice::save, UnsavedChoice::discard};
  // Where the Cancel comes; none: every window answers (Save, Discard, Save).
  for (const std::optional<size_t> cancelAt : {std::optional<size_t>{0}, {1}, {2}, std::optional<size_t>{}}) {
    std::vector<std::unique_ptr<Window>> windows;
    for (size_t i = 0; i < paths.size(); ++i) {
      // write takes a name inside the notes folder, so the folder part is cut off the full path.
      notes.write(paths[i].substr(paths[i].rfind('/') + 1), "saved");
      windows.push_back(makeWindow(paths[i]));
      windows[i]->pageText = "typed " + std::to_string(i);
      // The model gets the text at once, because windows that are never asked are also checked for
      // it below.
      windows[i]->model->editorTextDidChange(windows[i]->pageText);
      // An empty cancelAt equals no index, so in the last round no window cancels.
      windows[i]->asker.choices = {i == cancelAt ? UnsavedChoice::cancel : earlier[i % 2]};
    }
    std::vector<size_t> closed;
    bool quit = false;
    askBeforeQuitting(
        windows.size(), [&](size_t i) { return windows[i]->leave.get(); }, [&](size_t i) { closed.push_back(i); },
        [&] { quit = true; });
    settle();
    // With a Cancel at window 1, windows 0 and 1 are asked and window 2 is not.
    const size_t asked = cancelAt ? *cancelAt + 1 : windows.size();
    for (size_t i = 0; i < windows.size(); ++i) {
      EXPECT_EQ(windows[i]->asker.asked.size(), i < asked ? 1u : 0u) << "window " << i;
      EXPECT_EQ(windows[i]->model->markdownText(), "typed " + std::to_string(i)) << "window " << i;
      // A save made before the Cancel stays on disk. With the Cancel at window 2, a.md holds
      // "typed 0", while b.md (discarded) and c.md (cancelled) still hold "saved".
      const bool saved = i < asked && i != cancelAt && earlier[i % 2] == UnsavedChoice::save;
      EXPECT_EQ(read_all(paths[i]), saved ? "typed " + std::to_string(i) : "saved") << "window " << i;
    }
    EXPECT_EQ(closed, cancelAt ? std::vector<size_t>{} : (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(quit, !cancelAt);
  }
}

TEST_F(LeaveDocumentTest, NewOnADirtyNoteAsksWithTheDiscardTexts) {
  auto window = makeWindow();
  window->pageText = "draft";
  // One answer for each of the two calls below: the first keeps the draft, the second throws it
  // away.
  window->asker.choices = {UnsavedChoice::cancel, UnsavedChoice::discard};
  window->leave->newDocument();
  settle();
  EXPECT_EQ(window->model->markdownText(), "draft");
  window->leave->newDocument();
  settle();
  EXPECT_EQ(window->asker.asked, (std::vector<std::string>{"Discard Unsaved Changes?", "Discard Unsaved Changes?"}));
  EXPECT_EQ(window->model->markdownText(), "");
  // pageText does not follow the model by itself. Left at "draft", it would make the new note
  // dirty again at the next handover.
  window->pageText = "";
  window->leave->newDocument();
  settle();
  EXPECT_EQ(window->asker.asked.size(), 2u) << "a clean document is replaced without asking";
}

TEST_F(LeaveDocumentTest, OpeningFromADirtyUntitledNoteAsksFirst) {
  const std::string other = notes.write("other.md", "other");
  auto window = makeWindow();
  window->pageText = "unsaved draft";
  window->asker.openPath = other;
  window->asker.choices = {UnsavedChoice::cancel};
  window->leave->open();
  settle();
  // After a Cancel the file dialog never appears, so "open" is not in the list; after the Discard
  // below it comes right behind the question.
  EXPECT_EQ(window->asker.asked, (std::vector<std::string>{"Save Changes?"}));
  EXPECT_EQ(window->model->markdownText(), "unsaved draft");

  window->asker.choices = {UnsavedChoice::discard};
  window->leave->open();
  settle();
  EXPECT_EQ(window->asker.asked, (std::vector<std::string>{"Save Changes?", "Save Changes?", "open"}));
  EXPECT_EQ(window->model->markdownText(), "other");

  // A note with a name is saved by the controller before it switches: no question.
  window->pageText = "other, edited";
  window->asker.openPath = notes.write("third.md", "third");
  window->leave->open();
  settle();
  EXPECT_EQ(read_all(other), "other, edited");
  EXPECT_EQ(window->model->markdownText(), "third");
}

TEST_F(LeaveDocumentTest, SaveAsOntoAFileOpenElsewhereWritesNothing) {
  auto registry = std::make_shared<WindowRegistry>();
  const std::string other = notes.write("other.md", "kept");
  auto first = makeWindow(), second = makeWindow(other);
  int raisedSecond = 0;
  // Each window is registered with a callback that brings it to the front; only the second one
  // counts its calls.
  registry->registerWindow("first", first->model, [] {});
  registry->registerWindow("second", second->model, [&] { ++raisedSecond; });
  first->pageText = "would overwrite";
  first->asker.savePath = other;
  bool afterSaved = false;
  // The continuation belongs to a save that succeeded. Here the target is open in the second
  // window, so that window is raised, the file keeps its text and the first note stays unsaved.
  first->leave->saveAs([&] { afterSaved = true; });
  settle();
  EXPECT_EQ(read_all(other), "kept");
  EXPECT_EQ(raisedSecond, 1);
  EXPECT_FALSE(afterSaved);
  EXPECT_TRUE(first->model->hasUnsavedChanges());
}

}  // namespace
}  // namespace wren::app

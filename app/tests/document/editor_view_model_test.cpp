// The window controller on the real core: the text pipeline's timing, outside edits, titles,
// and opening and saving with their alerts.
#include <gtest/gtest.h>

#include <algorithm>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "document/editor_view_model.hpp"
#include "support/error_text.hpp"
#include "support/manual_scheduler.hpp"
#include "temp_dir.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using wren::testing::read_all;
using wren::testing::TempDir;

// Counts renders and lets a test hold one back until it releases it.
class RecordingRenderer {
 public:
  std::string operator()(const std::string& text) {
    std::unique_lock lock(mutex_);
    ++calls_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    rendered_.push_back(text);
    return "<p>" + text + "</p>";
  }
  // The texts as each render read them once let go.
  std::vector<std::string> rendered() {
    std::lock_guard lock(mutex_);
    return rendered_;
  }
  void hold() { std::lock_guard lock(mutex_); held_ = true; }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  void waitForCalls(int n) {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, 10s, [&] { return calls_ >= n; })) << calls_ << " renders, waited for " << n;
  }
  int calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  bool held_ = false;
  std::vector<std::string> rendered_;
};

class EditorViewModelTest : public ::testing::Test {
 protected:
  std::shared_ptr<EditorViewModel> makeModel() {
    auto model = EditorViewModel::create(EditorServices{
        core, clock, main, workers,
        [this](const std::string& text, wrenfold_core::DocumentKind) { return renderer(text); }, *app});
    model->alert.connect([this](const std::string& title, const std::string& message) {
      alerts.push_back(title + ": " + message);
    });
    models.push_back(model);
    return model;
  }
  void settle() { testing::settle(main, models); }
  // Renders finish on the worker; their results are applied on the main queue. The main queue
  // also takes the document line's results, so a task there says nothing of the render: a task
  // queued behind it on the only worker does.
  void finishRenders(int calls) {
    renderer.waitForCalls(calls);
    finishWorkerTasks();
  }
  void finishWorkerTasks() {
    std::promise<void> behindTheRender;
    workers.submit([&] { behindTheRender.set_value(); });
    behindTheRender.get_future().wait();
    main.drain();
  }
  // Keeps the only worker busy with a render until the renderer is released: document work asked
  // for meanwhile can only wait for it. A render still on its way (settling waits for document
  // work only) would hold the new one back until its result is taken on the main queue.
  void occupyTheWorker(EditorViewModel& model) {
    finishWorkerTasks();
    const int calls = renderer.calls();
    renderer.hold();
    model.renderPreviewNow();
    renderer.waitForCalls(calls + 1);
  }
  std::string content(const std::shared_ptr<EditorViewModel>& model) {
    return model->session()->getDocumentState().content;
  }

  TempDir appData, notes;
  std::shared_ptr<AppModel> app = std::make_shared<AppModel>(appData.str());
  std::shared_ptr<wrenfold_core::WrenCore> core = app->core();
  ManualScheduler clock;
  ManualMainQueue main;
  RecordingRenderer renderer;
  WorkerQueue workers{1};
  std::vector<std::string> alerts;
  std::vector<std::weak_ptr<EditorViewModel>> models;
};

TEST_F(EditorViewModelTest, FiveEditsGiveOneSetContentAfter150msAndOneRenderAfter200ms) {
  auto model = makeModel();
  finishRenders(1);  // the render of the loaded (empty) document
  for (const char* text : {"a", "ab", "abc", "abcd", "abcde"}) {
    model->editorTextDidChange(text);
    clock.advance(50ms);
    EXPECT_EQ(content(model), "") << "nothing reaches the core while typing goes on";
  }
  clock.advance(99ms);
  EXPECT_EQ(content(model), "");
  clock.advance(1ms);
  settle();
  EXPECT_EQ(content(model), "abcde");
  EXPECT_EQ(model->windowTitle(), "\u2022 Untitled");
  EXPECT_EQ(renderer.calls(), 1);
  clock.advance(49ms);
  EXPECT_EQ(renderer.calls(), 1);
  clock.advance(1ms);
  finishRenders(2);
  EXPECT_EQ(renderer.calls(), 2);
  EXPECT_EQ(model->previewHtml(), "<p>abcde</p>");
}

TEST_F(EditorViewModelTest, AStaleRenderIsDropped) {
  auto model = makeModel();
  finishRenders(1);
  model->editorTextDidChange("old");
  renderer.hold();
  clock.advance(200ms);
  renderer.waitForCalls(2);  // "old" is rendering, held back
  model->editorTextDidChange("new");
  renderer.release();
  finishRenders(2);
  EXPECT_EQ(model->previewHtml(), "<p></p>") << "the older render finished last and was dropped";
  clock.advance(200ms);
  finishRenders(3);
  EXPECT_EQ(model->previewHtml(), "<p>new</p>");
}

// Keys edit the note where they stand, yet a render already reading it sees it as it was; renders
// run one at a time, and the newest text follows the one running.
TEST_F(EditorViewModelTest, EditsApplyInPlaceBesideARenderThatReadsTheText) {
  auto model = makeModel();
  finishRenders(1);
  model->editorTextDidChange("one two");
  renderer.hold();
  clock.advance(200ms);
  renderer.waitForCalls(2);
  EXPECT_TRUE(model->editorTextEdited({{4, 3, "2"}, {0, 3, "1"}}));
  EXPECT_FALSE(model->editorTextEdited({{4, 0, "!"}})) << "past the end";
  EXPECT_EQ(model->markdownText(), "1 2");
  EXPECT_EQ(model->windowTitle(), "\u2022 Untitled");
  clock.advance(200ms);
  EXPECT_EQ(renderer.calls(), 2) << "the next render waits for the one running";
  renderer.release();
  finishRenders(2);
  finishRenders(3);
  EXPECT_EQ(renderer.rendered(), (std::vector<std::string>{"", "one two", "1 2"}));
  EXPECT_EQ(model->previewHtml(), "<p>1 2</p>");
  settle();
  EXPECT_EQ(content(model), "1 2");
}

TEST_F(EditorViewModelTest, AnExternalEditCommitsAtOnceAndNoPendingKeystrokeOverwritesIt) {
  auto model = makeModel();
  int texts = 0;
  std::vector<int64_t> generationsAnnounced;
  model->textUpdates.connect([&](const std::string&) {
    ++texts;
    generationsAnnounced.push_back(model->externalEditGeneration());
  });
  model->editorTextDidChange("typed");
  model->applyExternalEdit("from the assistant");
  // Announced with its generation already raised, the window takes the text whole rather than
  // judging it by the 50-character rule meant for echoes of its own typing.
  EXPECT_EQ(generationsAnnounced, (std::vector<int64_t>{0, 1}));
  settle();
  EXPECT_EQ(content(model), "from the assistant");
  EXPECT_EQ(model->externalEditGeneration(), 1);
  clock.advance(1s);
  settle();
  EXPECT_EQ(content(model), "from the assistant");
  EXPECT_EQ(texts, 2);
}

// The editor road's rule: every text the window takes in from anywhere but its editor, equal to
// the one shown or not, raises a generation and tells the views, so the editor page moves to it;
// the next key typed then marks the window unsaved and is what a save writes.
TEST_F(EditorViewModelTest, EveryTextTakenInRaisesAGenerationAndTheNextKeyIsSaved) {
  struct Case {
    const char* way;
    std::function<void(EditorViewModel&)> takeIn;
  };
  const Case cases[] = {
      {"an outside edit equal to the text", [](EditorViewModel& m) { m.applyExternalEdit(m.markdownText()); }},
      {"the session's note as it is", [](EditorViewModel& m) { m.showSessionDocument(m.session()->getDocumentState()); }},
      {"the session's note as a new document",
       [](EditorViewModel& m) { m.takeRevertedDocument(m.session()->getDocumentState()); }},
      {"an appended answer", [](EditorViewModel& m) { m.appendToDocument("an answer"); }},
  };
  const std::string path = notes.write("note.md", "# Note\n");
  auto model = makeModel();
  model->openPath(path);
  settle();
  const auto generations = [&] { return std::pair(model->documentGeneration(), model->externalEditGeneration()); };
  for (const Case& taken : cases) {
    SCOPED_TRACE(taken.way);
    const auto before = generations();
    bool announced = false;
    sigc::connection heard = model->changed.connect([&] { announced = announced || generations() != before; });
    taken.takeIn(*model);
    settle();
    heard.disconnect();
    EXPECT_NE(generations(), before);
    EXPECT_TRUE(announced);
    model->save();
    settle();
    const std::string typed = model->markdownText() + "typed\n";
    model->editorTextDidChange(typed);
    EXPECT_TRUE(model->hasUnsavedChanges());
    EXPECT_EQ(model->windowTitle(), "\u2022 note.md");
    model->save();
    settle();
    EXPECT_EQ(read_all(path), typed);
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_EQ(model->windowTitle(), "note.md");
  }
}

TEST_F(EditorViewModelTest, OpeningAndSavingRenderThePreviewOffTheMainThread) {
  std::vector<std::thread::id> renderThreads;
  std::mutex mutex;
  auto model = EditorViewModel::create(EditorServices{
      core, clock, main, workers,
      [&](const std::string& text, wrenfold_core::DocumentKind) {
        std::lock_guard lock(mutex);
        renderThreads.push_back(std::this_thread::get_id());
        return "<p>" + text + "</p>";
      },
      *app});
  models.push_back(model);
  const std::string path = notes.write("note.md", "# Opened\n");
  model->openPath(path);
  settle();
  model->editorTextDidChange("# Opened\nedited\n");
  model->save();
  for (int i = 0; i < 400 && model->previewHtml() != "<p># Opened\nedited\n</p>"; ++i) {
    std::this_thread::sleep_for(5ms);
    main.drain();
  }
  EXPECT_EQ(model->previewHtml(), "<p># Opened\nedited\n</p>");
  std::lock_guard lock(mutex);
  ASSERT_GE(renderThreads.size(), 3u) << "the new window, the opened note and the saved note";
  for (const auto id : renderThreads) EXPECT_NE(id, std::this_thread::get_id());
}

// The disk work of opening and saving runs on the worker: with the worker busy, the main thread's
// calls return with nothing read or written. Keys typed while a save runs stay in the window,
// and its title stays dirty.
TEST_F(EditorViewModelTest, OpeningAndSavingLeaveTheMainThreadAndKeysTypedMeanwhileStay) {
  auto model = makeModel();
  finishRenders(1);
  const std::string path = notes.write("a.md", "on disk");
  occupyTheWorker(*model);
  model->openPath(path);
  EXPECT_EQ(model->markdownText(), "");
  EXPECT_TRUE(model->switchingDocument());
  renderer.release();
  settle();
  EXPECT_EQ(model->markdownText(), "on disk");
  EXPECT_EQ(model->windowTitle(), "a.md");

  model->editorTextDidChange("saved text");
  EXPECT_TRUE(model->hasUnsavedChanges()) << "an edit the core has not taken yet counts";
  occupyTheWorker(*model);
  model->save();
  EXPECT_EQ(read_all(path), "on disk") << "nothing is written on the main thread";
  // Answered from what the window knows, while the save waits.
  EXPECT_TRUE(model->hasUnsavedChanges());
  EXPECT_FALSE(model->isUntitled());
  EXPECT_EQ(model->documentFileName(), "a.md");
  model->editorTextDidChange("saved text, typed during the save");
  renderer.release();
  settle();
  EXPECT_EQ(read_all(path), "saved text");
  EXPECT_EQ(model->markdownText(), "saved text, typed during the save") << "the save's result keeps the newer text";
  EXPECT_EQ(model->windowTitle(), "\u2022 a.md");
  EXPECT_TRUE(model->hasUnsavedChanges());
  clock.advance(150ms);
  settle();
  EXPECT_EQ(content(model), "saved text, typed during the save");
  EXPECT_EQ(model->windowTitle(), "\u2022 a.md");
  model->save();
  settle();
  EXPECT_EQ(read_all(path), "saved text, typed during the save");
  EXPECT_FALSE(model->hasUnsavedChanges());
  EXPECT_EQ(model->windowTitle(), "a.md");
}

// The window's text belongs to the note it shows: while another note is on its way in, neither
// it nor an edit made meanwhile reaches the session, which may already hold the new note.
TEST_F(EditorViewModelTest, EditsMadeWhileAnotherNoteIsOnItsWayNeverReachTheWrongNote) {
  auto model = makeModel();
  const std::string first = notes.write("first.md", "first"), a = notes.write("a.md", "a"),
                    b = notes.write("b.md", "b");
  model->openPath(first);
  settle();
  model->editorTextDidChange("first, edited");
  model->openPath(a);
  model->openPath(b);  // asked before a's result came back
  model->editorTextDidChange("typed while switching");
  clock.advance(150ms);
  model->save();
  settle();
  EXPECT_EQ(read_all(first), "first, edited") << "the note left was saved first";
  EXPECT_EQ(read_all(a), "a");
  EXPECT_EQ(read_all(b), "b");
  EXPECT_EQ(model->markdownText(), "b");
  EXPECT_EQ(content(model), "b");

  // A refused open leaves the note as it was, with the text it had when the open was asked for
  // (saved first when the file could be read at all) and any edit made while it was tried.
  const std::string binary = notes.write("binary.md", std::string("\xff\xfe\x00" "bad", 6));
  const std::string large = notes.file("large.md");
  std::ofstream(large).close();
  fs::resize_file(large, 52'428'801);
  const struct {
    std::string refused;
    bool savedFirst;
  } refusals[] = {{binary, true}, {large, false}};
  for (const auto& [refused, savedFirst] : refusals) {
    const std::string asked = "b, edited before " + refused;
    const std::string onDisk = read_all(b);
    model->editorTextDidChange(asked);
    model->openPath(refused);
    settle();
    EXPECT_EQ(content(model), asked);
    EXPECT_EQ(read_all(b), savedFirst ? asked : onDisk);
    EXPECT_EQ(model->windowTitle(), savedFirst ? "b.md" : "\u2022 b.md");
  }
  model->openPath(binary);
  model->editorTextDidChange("b, edited while a refused open ran");
  settle();
  EXPECT_EQ(content(model), "b, edited while a refused open ran");
  EXPECT_EQ(alerts.size(), 3u);
}

// The note being left is saved before the other opens; when that save is refused, the open
// does not happen and the window keeps the note with its text.
TEST_F(EditorViewModelTest, ARefusedSaveBeforeSwitchingStopsTheOpen) {
  auto model = makeModel();
  const std::string a = notes.write("a.md", "a"), b = notes.write("b.md", "b");
  model->openPath(a);
  settle();
  model->editorTextDidChange("a, mine");
  notes.write("a.md", "a, theirs");
  bool opened = true;
  model->openPath(b, [&](bool done) { opened = done; });
  settle();
  EXPECT_FALSE(opened);
  EXPECT_TRUE(alerts.empty()) << "a save refused for an outside change is a conflict to resolve";
  const auto& banner = model->outsideChanges().banner();
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->kind, ExternalChangeState::Kind::conflict);
  EXPECT_TRUE(banner->refusedSave);
  EXPECT_EQ(read_all(a), "a, theirs");
  EXPECT_EQ(model->markdownText(), "a, mine");
  EXPECT_EQ(model->windowTitle(), "\u2022 a.md");
  EXPECT_FALSE(model->switchingDocument());
}

TEST_F(EditorViewModelTest, TheWindowsOtherModelsHearCommitsLoadsAndSaves) {
  auto model = makeModel();
  std::vector<std::string> events;
  model->contentCommitted.connect([&] { events.push_back("committed"); });
  model->documentLoaded.connect([&] { events.push_back("loaded"); });
  model->saved.connect([&] { events.push_back("saved"); });
  const std::string path = notes.write("a.md", "a");
  model->openPath(path);
  settle();
  model->editorTextDidChange("typed");
  clock.advance(150ms);
  settle();
  model->save();
  settle();
  notes.write("a.md", "elsewhere");
  model->editorTextDidChange("refused");
  model->save();
  settle();
  EXPECT_EQ(events, (std::vector<std::string>{"loaded", "committed", "saved"})) << "a refused save is no save";
}

TEST_F(EditorViewModelTest, TitlesAndAppendSeparators) {
  const std::tuple<std::optional<std::string>, bool, std::string> titles[] = {
      {std::nullopt, false, "Untitled"},
      {std::nullopt, true, "\u2022 Untitled"},
      {"/notes/a.md", false, "a.md"},
      {"/notes/a.md", true, "\u2022 a.md"},
      {"/notes/", false, "notes"},
  };
  for (const auto& [path, dirty, title] : titles) EXPECT_EQ(EditorViewModel::titleFor(path, dirty), title);

  auto model = makeModel();
  const std::tuple<std::string, std::string, std::string> appends[] = {
      {"", " \n reply \n", "reply"},
      {"line\n", "reply", "line\n\nreply"},
      {"para\n\n", "reply", "para\n\nreply"},
      {"word", "reply", "word\n\nreply"},
      {"word", " \n\t ", "word"},
  };
  for (const auto& [before, added, after] : appends) {
    model->applyExternalEdit(before);
    model->appendToDocument(added);
    settle();
    EXPECT_EQ(model->markdownText(), after);
    EXPECT_EQ(content(model), after);
  }
}

// The subjects of the commits in the shadow repositories of the data directory.
std::string commitSubjects(const fs::path& appData) {
  std::string subjects;
  for (const auto& entry : fs::recursive_directory_iterator(appData / "history")) {
    if (entry.path().filename() != "HEAD" || !fs::exists(entry.path().parent_path() / "objects")) continue;
    const std::string command = "git --git-dir='" + entry.path().parent_path().string() + "' log --format=%s 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) subjects += buffer;
    if (pipe) pclose(pipe);
  }
  return subjects;
}

TEST_F(EditorViewModelTest, OpenAndSave) {
  auto model = makeModel();
  model->editorTextDidChange("draft");
  model->save();
  settle();
  EXPECT_EQ(alerts, (std::vector<std::string>{"Unsaved Document: Please use 'Save As' to save this document."}));
  EXPECT_TRUE(fs::is_empty(notes.path()));
  EXPECT_TRUE(model->hasUnsavedChanges());

  const std::string path = notes.write("note.md", "# Note\n");
  model->newDocument();
  model->openPath(path);
  settle();
  EXPECT_EQ(model->markdownText(), "# Note\n");
  EXPECT_EQ(model->windowTitle(), "note.md");
  EXPECT_EQ(model->documentGeneration(), 2);
  model->editorTextDidChange("# Note\nmore\n");
  model->save();
  settle();
  EXPECT_EQ(read_all(path), "# Note\nmore\n");
  EXPECT_EQ(model->windowTitle(), "note.md");
  EXPECT_NE(commitSubjects(appData.path()).find("Auto-save"), std::string::npos);

  std::ofstream(path, std::ios::trunc) << "theirs";
  model->editorTextDidChange("mine");
  alerts.clear();
  model->save();
  settle();
  EXPECT_TRUE(alerts.empty());
  ASSERT_TRUE(model->outsideChanges().banner());
  EXPECT_TRUE(model->outsideChanges().banner()->refusedSave);
  EXPECT_EQ(read_all(path), "theirs");
  EXPECT_EQ(model->markdownText(), "mine");
  EXPECT_TRUE(model->hasUnsavedChanges());
}

TEST_F(EditorViewModelTest, SaveAsOntoAFileOpenElsewhereWritesNothingAndRaisesThatWindow) {
  auto registry = std::make_shared<WindowRegistry>();
  auto first = makeModel();
  auto second = makeModel();
  int raisedSecond = 0;
  registry->registerWindow("first", first, [] {});
  registry->registerWindow("second", second, [&] { ++raisedSecond; });
  const std::string other = notes.write("other.md", "kept");
  second->openPath(other);
  settle();
  first->editorTextDidChange("would overwrite");
  first->saveAs(other);
  settle();
  EXPECT_EQ(read_all(other), "kept");
  EXPECT_EQ(raisedSecond, 1);
  EXPECT_TRUE(alerts.empty());
  EXPECT_TRUE(first->isUntitled());
  EXPECT_TRUE(first->hasUnsavedChanges());
}

TEST_F(EditorViewModelTest, SaveAsAndOpeningAFolderRefreshEveryWindowsRecentLists) {
  auto saving = makeModel();
  auto other = makeModel();
  const std::string path = notes.str() + "/saved.md";
  saving->editorTextDidChange("x");
  saving->saveAs(path);
  settle();
  const auto holds = [](const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
  };
  EXPECT_TRUE(holds(other->recentFiles(), path));
  wren::testing::TempDir folder;
  saving->openWorkspace(folder.str());
  EXPECT_TRUE(holds(other->recentWorkspaces(), folder.str()));
}

TEST_F(EditorViewModelTest, BadInputLeavesTheWindowUnchanged) {
  auto model = makeModel();
  const std::string good = notes.write("good.md", "good");
  model->openPath(good);
  settle();
  const std::string binary = notes.write("binary.md", std::string("\xff\xfe\x00" "bad", 6));
  const std::string large = notes.file("large.md");
  std::ofstream(large) << std::string(52'428'801, 'x');
  const std::string badName = notes.str() + "/bad\xff-name.md";
  std::ofstream(badName) << "x";
  for (const std::string& path : {binary, large, badName}) {
    alerts.clear();
    model->openPath(path);
    settle();
    ASSERT_EQ(alerts.size(), 1u) << path;
    EXPECT_TRUE(alerts[0].starts_with("Could Not Open File: ")) << alerts[0];
    EXPECT_EQ(model->markdownText(), "good");
    EXPECT_EQ(model->windowTitle(), "good.md");
  }
  alerts.clear();
  model->editorTextDidChange("edited");
  model->saveAs(notes.str() + "/missing/folder/x.md");
  settle();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(alerts[0].starts_with("Save Failed: ")) << alerts[0];
  EXPECT_EQ(model->markdownText(), "edited");
  EXPECT_TRUE(model->hasUnsavedChanges());
}

TEST_F(EditorViewModelTest, TheCoreRendererTurnsMarkdownIntoSanitisedHtml) {
  const auto render = coreRenderer(core);
  const std::string html = render("# Title\n\n*soft* <script>alert(1)</script>\n", wrenfold_core::DocumentKind::markdown);
  EXPECT_NE(html.find("Title</h1>"), std::string::npos) << html;
  EXPECT_NE(html.find("<em>soft</em>"), std::string::npos) << html;
  EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
}

TEST_F(EditorViewModelTest, OpeningAFolderMakesItTheWorkspaceAndARefusalSaysWhy) {
  auto model = makeModel();
  EXPECT_FALSE(model->hasWorkspace());
  const std::string note = notes.write("plain.md", "x");
  model->openWorkspace(note);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Could Not Open Folder: \"plain.md\" is not a folder.");
  EXPECT_FALSE(model->hasWorkspace());
  EXPECT_EQ(model->session()->getWorkspaceRoot(), std::nullopt);

  alerts.clear();
  model->openWorkspace(notes.str());
  EXPECT_TRUE(alerts.empty());
  EXPECT_TRUE(model->hasWorkspace());
  EXPECT_EQ(model->session()->getWorkspaceRoot(), notes.str());
  // The next window starts in the folder last opened.
  EXPECT_TRUE(makeModel()->hasWorkspace());

  // Gone by the next start: that window opens without a workspace and without an alert.
  wren::testing::TempDir doomed;
  makeModel()->openWorkspace(doomed.str());
  std::filesystem::remove_all(doomed.path());
  auto later = makeModel();
  EXPECT_FALSE(later->hasWorkspace());
  EXPECT_TRUE(alerts.empty());
}

// An alert names the file in a sentence of ours; the reflected form of the error value and the
// system's wording are for the log.
TEST_F(EditorViewModelTest, AlertsNameTheFileInASentence) {
  auto model = makeModel();
  const std::string binary = notes.write("binary.md", std::string("\xff\xfe\x00" "bad", 6));
  model->openPath(binary);
  settle();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Could Not Open File: \u201Cbinary.md\u201D is not UTF-8 text, so it cannot be opened here.");
  const std::string path = notes.write("a.md", "a");
  model->openPath(path);
  settle();
  notes.write("a.md", "changed elsewhere");
  model->editorTextDidChange("mine");
  model->save();
  settle();
  // A save refused for an outside change raises the conflict banner instead of an alert.
  EXPECT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(model->outsideChanges().banner());
}

TEST(FolderOpenErrorMessage, NamesTheFolderAndTheCoresReason) {
  using wrenfold_core::WrenError;
  const struct {
    WrenError error;
    const char* expected;
  } cases[] = {
      {WrenError::IoError{"Workspace path is not a directory: /n/a"}, "\"a\" is not a folder."},
      {WrenError::Generic{"Workspace path is not a directory"}, "\"a\" is not a folder."},
      {WrenError::IoError{"Permission denied"}, "\"a\" could not be opened as a folder. Permission denied"},
      {WrenError::Generic{""}, "\"a\" could not be opened as a folder."},
      {WrenError::JsonError{"Workspace path is not a directory"}, "\"a\" could not be opened as a folder."},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorViewModel::folderOpenErrorMessage(c.error, "/n/a"), c.expected);
}

}  // namespace
}  // namespace wren::app

// A whole window on the real core: the note opened from a folder shows in the editor page and in
// the preview page the core built, and an edit in the editor reaches the preview and the core.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <future>

#include "document_window_fixture.hpp"
#include "process_tree.hpp"
#include "webkit_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;

// Holds the window's only worker until released (at the latest when the test ends), so the
// document work asked for meanwhile waits.
class HeldWorker {
 public:
  explicit HeldWorker(WorkerQueue& workers) {
    workers.submit([gate = gate_.get_future().share()] { gate.wait(); });
  }
  ~HeldWorker() { release(); }
  void release() {
    if (released_) return;
    released_ = true;
    gate_.set_value();
  }

 private:
  std::promise<void> gate_;
  bool released_ = false;
};

class DocumentWindowGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.document"); }
  std::unique_ptr<DocumentWindow> openWindow(const std::optional<std::string>& file,
                                             const std::optional<std::string>& folder) {
    auto window = makeWindow(file, folder);
    window->present();
    return window;
  }
  std::string previewContent(DocumentWindow& window) {
    return testing::evaluateToText(window.preview().webView(),
                                   "(document.getElementById('wren-content') || {}).innerHTML || ''")
        .value_or("");
  }
};

TEST_F(DocumentWindowGui, TheOpenNoteShowsInTheEditorAndItsLivePreview) {
  notes.write("Note.md", "# Garden plans\n\nPlant *tulips* in spring.\n");
  auto window = openWindow((notes.path() / "Note.md").string(), notes.str());

  EXPECT_EQ(window->model()->session()->getWorkspaceRoot(), notes.str());
  // The note is read off the main thread; the title follows once it is in.
  ASSERT_TRUE(testing::spinUntil([&] { return window->get_title() == "Note.md"; }));
  // With the editor alone on screen, no preview page is made, even once the editor has started.
  ASSERT_TRUE(testing::spinUntil([&] { return window->editor().isReady(); }));
  testing::spinFor(300ms);
  EXPECT_EQ(webkit_web_view_get_uri(window->preview().webView()), nullptr);
  window->panels().setViewMode(PanelState::split);
  ASSERT_TRUE(testing::spinUntil([&] { return previewContent(*window).find("Garden plans") != std::string::npos; }));
  EXPECT_NE(previewContent(*window).find("<em>tulips</em>"), std::string::npos) << previewContent(*window);

  ASSERT_TRUE(testing::spinUntil([&] { return window->editor().isReady(); }));
  ASSERT_TRUE(testing::spinUntil([&] {
    return testing::evaluateToText(window->editor().webView(), "window.editor ? window.editor.getValue() : ''") ==
           "# Garden plans\n\nPlant *tulips* in spring.\n";
  }));

  // An edit in the editor page (as typing makes one) travels to the model, the core and a new render.
  testing::evaluateToText(window->editor().webView(),
                          "window.editor.executeEdits('test', [{range: window.editor.getModel().getFullModelRange(),"
                          " text: '# Garden plans\\n\\nPlant **roses** too.\\n'}]); 'ok'");
  ASSERT_TRUE(testing::spinUntil([&] { return previewContent(*window).find("<strong>roses</strong>") != std::string::npos; }));
  EXPECT_TRUE(testing::spinUntil([&] {
    return window->model()->session()->getDocumentState().content == "# Garden plans\n\nPlant **roses** too.\n" &&
           window->get_title() == "\u2022 Note.md";
  }));
}

TEST_F(DocumentWindowGui, APreviewShownBeforeTheEditorPageStartsLoadsAtOnce) {
  notes.write("Note.md", "# Seen first\n");
  auto window = openWindow((notes.path() / "Note.md").string(), notes.str());
  ASSERT_FALSE(window->editor().isReady());
  window->panels().setViewMode(PanelState::split);
  EXPECT_NE(webkit_web_view_get_uri(window->preview().webView()), nullptr);
  ASSERT_TRUE(testing::spinUntil([&] { return previewContent(*window).find("Seen first") != std::string::npos; }));
}

// Windows whose previews were never shown run the editors' web process alone; the first preview
// shown starts the previews' one.
TEST_F(DocumentWindowGui, HiddenPreviewsRunNoWebProcess) {
  const auto webProcesses = [] {
    const std::vector<pid_t> tree = testing::processTree(getpid());
    return std::count_if(tree.begin() + 1, tree.end(),
                         [](pid_t pid) { return testing::commandName(pid).starts_with("WebKitWebProces"); });
  };
  std::vector<std::unique_ptr<DocumentWindow>> windows;
  for (const char* name : {"One.md", "Two.md", "Three.md"}) {
    windows.push_back(openWindow(notes.write(name, "# Note\n"), notes.str()));
  }
  ASSERT_TRUE(testing::spinUntil(
      [&] { return std::all_of(windows.begin(), windows.end(), [](const auto& w) { return w->editor().isReady(); }); },
      testing::kWebPageLimit));
  testing::spinFor(500ms);
  EXPECT_EQ(webProcesses(), 1);
  windows[1]->panels().setViewMode(PanelState::split);
  ASSERT_TRUE(testing::spinUntil([&] { return previewContent(*windows[1]).find("Note") != std::string::npos; },
                                 testing::kWebPageLimit));
  EXPECT_EQ(webProcesses(), 2);
}

// As a user does on opening a note: the window comes up and the keys typed from that moment go
// into the note, with no click into the editor first: typed before its editor has started, they
// are held and typed into it once it has.
TEST_F(DocumentWindowGui, KeysTypedIntoANewWindowGoIntoTheNote) {
  notes.write("Note.md", "# Plans\n");
  auto window = makeWindow((notes.path() / "Note.md").string(), notes.str());
  window->presentWhenReady();
  const auto editorText = [&] {
    return testing::evaluateToText(window->editor().webView(), "window.editor ? window.editor.getValue() : ''");
  };
  ASSERT_TRUE(testing::spinUntil([&] { return window->get_mapped(); }));
  ASSERT_TRUE(testing::xdotool({"windowfocus", "--sync", testing::xWindowId(*window)}));
  ASSERT_TRUE(testing::xdotool({"type", "--delay", "30", "Now "}));
  ASSERT_TRUE(testing::spinUntil([&] { return editorText() == "Now # Plans\n"; })) << editorText().value_or("");
}

// Opening another note replaces the editor's text as a new document: undo there cannot bring
// the previous note's text back into the new note (and so into its file).
TEST_F(DocumentWindowGui, AnotherNoteOpenedInTheWindowStartsAFreshEditorHistory) {
  const std::string first = notes.write("First.md", "# First\n\nOne line.\n");
  const std::string second = notes.write("Second.md", "# Second\n\nAnother line.\n");
  auto window = openWindow(first, notes.str());
  auto editorText = [&] {
    return testing::evaluateToText(window->editor().webView(), "window.editor ? window.editor.getValue() : ''");
  };
  ASSERT_TRUE(testing::spinUntil([&] { return window->editor().isReady() && editorText() == "# First\n\nOne line.\n"; }));

  window->model()->openPath(second);
  ASSERT_TRUE(testing::spinUntil([&] { return editorText() == "# Second\n\nAnother line.\n"; }));
  EXPECT_EQ(testing::evaluateToText(window->editor().webView(), "String(window.editor.getModel().canUndo())"), "false");
  testing::evaluateToText(window->editor().webView(), "window.editor.trigger('test', 'undo', null); 'ok'");
  testing::spinFor(300ms);
  EXPECT_EQ(editorText(), "# Second\n\nAnother line.\n");
  EXPECT_EQ(window->model()->session()->getDocumentState().content, "# Second\n\nAnother line.\n");
}

// Keys typed while another note is being read go into that note once it is in the editor, as
// they did when the window waited for the disk: none lands in the note that is leaving.
TEST_F(DocumentWindowGui, KeysTypedWhileAnotherNoteOpensGoIntoThatNote) {
  const std::string first = notes.write("First.md", "# First\n");
  const std::string second = notes.write("Second.md", "# Second\n");
  auto window = makeWindow(first, notes.str());
  window->presentWhenReady();
  const auto editorText = [&] {
    return testing::evaluateToText(window->editor().webView(), "window.editor ? window.editor.getValue() : ''");
  };
  ASSERT_TRUE(testing::spinUntil([&] { return window->editor().isReady() && editorText() == "# First\n"; }));
  ASSERT_TRUE(testing::xdotool({"windowfocus", "--sync", testing::xWindowId(*window)}));

  HeldWorker held(workers);
  window->model()->openPath(second);
  ASSERT_TRUE(testing::xdotool({"type", "--delay", "30", "Now "}));
  testing::spinFor(300ms);
  EXPECT_EQ(editorText(), "# First\n") << "held while the note is on its way";
  held.release();
  ASSERT_TRUE(testing::spinUntil([&] { return editorText() == "Now # Second\n"; })) << editorText().value_or("");
  // The keys went into the second note, which they made dirty.
  EXPECT_TRUE(testing::spinUntil([&] { return window->get_title() == "\u2022 Second.md"; })) << window->get_title();
  EXPECT_EQ(wren::testing::read_all(first), "# First\n");
}

}  // namespace
}  // namespace wren::app

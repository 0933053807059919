/*
 * Exercises the exchange between a window's editor inputs and the page that shows them, with no
 * page present: messages are built as JavaScript values and the scripts meant for the page are
 * collected as strings. Inputs go in through update(), which sends only what differs from what the
 * page already has, and nothing before the page has said it is ready. Messages go in through
 * receive(), and their effects reach the window's callbacks only when the main queue is drained,
 * so the tests check both before and after a drain. The document generation ties the two
 * directions together, telling an edit from a new document and a current change from a stale one.
 */
#include <gtest/gtest.h>

#include "js_context.hpp"
#include "support/main_queue.hpp"
#include "pages/editor_page_sync.hpp"

namespace wren::app {
namespace {

// The callbacks capture the fixture and write to its members, and sync is built from inputs.
// Members are constructed in the order of declaration, so sync has to stay last.
class EditorPageSyncTest : public ::testing::Test {
 protected:
  EditorPageSyncTest()
      : inputs{"# start", EditorTheme{false, "#fff", "#eee", "#000", "#ccc"}, 14, 0, false},
        sync(inputs, EditorHostActions{
                         [this](const std::string& s) { scripts.push_back(s); },
                         [this](Task t) { main.post(std::move(t)); },
                         [this](const std::string& t) { texts.push_back(t); },
                         [this](const std::optional<ActiveBlock>& b) { blocks.push_back(b); },
                         [this](const std::string& b) { images.push_back(b); },
                         [this] { ++readyCalls; },
                     }) {}

  void post(const std::string& bodyScript) {
    // The parentheses make the script engine read "{type: ...}" as an object literal; at the start
    // of a statement the brace would open a block.
    JSCValue* body = js.value("(" + bodyScript + ")");
    sync.receive(body);
    // The value belongs to this function and is released as soon as receive() returns, so the sync
    // can't count on the caller's reference for work it queues.
    g_object_unref(body);
  }
  void becomeReady() {
    post("{type: 'ready'}");
    // Drops the scripts sent on ready, so a test sees only its own. The ready callback is still in
    // the main queue and runs at the test's first drain.
    scripts.clear();
  }

  testing::JsContext js;
  ManualMainQueue main;
  std::vector<std::string> scripts, texts, images;
  std::vector<std::optional<ActiveBlock>> blocks;
  int readyCalls = 0;
  EditorInputs inputs;
  EditorPageSync sync;
};

TEST_F(EditorPageSyncTest, NothingIsSentBeforeReadyAndReadyDeliversTheNewestInputs) {
  inputs.text = "loaded meanwhile";
  inputs.documentGeneration = 1;
  sync.update(inputs);
  EXPECT_TRUE(scripts.empty());
  post("{type: 'ready'}");
  // Only the newest inputs are delivered, with no trace of "# start". The order is fixed:
  // language, document, theme, font size.
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_EQ(scripts[0], EditorPageSync::languageScript(false));
  EXPECT_EQ(scripts[1], EditorPageSync::newDocumentScript("loaded meanwhile", 1));
  EXPECT_EQ(scripts[2], EditorPageSync::themeScript(inputs.theme));
  EXPECT_EQ(scripts[3], *EditorPageSync::fontSizeScript(14));
  EXPECT_EQ(readyCalls, 0) << "the window hears of it on the main queue";
  main.drain();
  EXPECT_EQ(readyCalls, 1);
  scripts.clear();
  sync.update(inputs);
  EXPECT_TRUE(scripts.empty()) << "the same inputs twice send nothing";
}

TEST_F(EditorPageSyncTest, TypingEchoesNothingBack) {
  becomeReady();
  post("{type: 'change', text: '# start typed'}");
  EXPECT_TRUE(texts.empty()) << "bindings change only on the main queue";
  main.drain();
  EXPECT_EQ(texts, (std::vector<std::string>{"# start typed"}));
  // The window takes over the typed text and hands it back through update(). The sync must
  // recognise it as what the page already shows, since sending it again would set the text under
  // the user's hands.
  inputs.text = "# start typed";
  sync.update(inputs);
  EXPECT_TRUE(scripts.empty());
  post("{type: 'change', text: '# start typed'}");
  main.drain();
  EXPECT_EQ(texts.size(), 1u) << "an unchanged text is not passed on again";
}

TEST_F(EditorPageSyncTest, GenerationsAndKindsChooseTheScript) {
  becomeReady();
  // New text under the same generation is an edit of the open document, so it is sent in a form
  // the user can undo.
  inputs.text = "assistant edit";
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{EditorPageSync::undoableTextScript("assistant edit")}));
  scripts.clear();

  inputs.text = "another document";
  // New text with a new generation is another document and replaces the old one.
  inputs.documentGeneration = 1;
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{EditorPageSync::newDocumentScript("another document", 1)}));
  scripts.clear();

  // A new generation with the same text means the document was loaded again, so only the start
  // position is sent.
  inputs.documentGeneration = 2;
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{EditorPageSync::startPositionScript(2)}));
  scripts.clear();

  inputs.isSvg = true;
  sync.update(inputs);
  // The second call shows that the language is sent once per change and not on each update.
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{EditorPageSync::languageScript(true)}));
  EXPECT_NE(scripts[0].find("'xml'"), std::string::npos);
  scripts.clear();

  inputs.fontSize = 16;
  inputs.theme.editorBg = "#111";
  sync.update(inputs);
  // Two inputs changed in one update give two scripts, the theme before the font size. The size is
  // written with a decimal, 16 as 16.0.
  EXPECT_EQ(scripts, (std::vector<std::string>{EditorPageSync::themeScript(inputs.theme),
                                               "if (window.editor) { window.editor.updateOptions({ fontSize: 16.0 }); }"}));
}

// The page posts each change with the document generation it shows; one posted before the page
// had the window's new document is of the old one and must not become the new document's text.
TEST_F(EditorPageSyncTest, ChangesOfADocumentSinceReplacedAreDropped) {
  becomeReady();
  post("{type: 'change', text: '# start typed'}");  // no generation yet: the page's first document
  inputs.text = "# other";
  inputs.documentGeneration = 1;
  sync.update(inputs);
  // Once the window is at generation 1, a change without a generation counts as coming from the
  // first document, just like the explicit 0 in the next message.
  post("{type: 'change', text: '# start typed again'}");
  post("{type: 'change', text: '# start typed again', generation: 0}");
  post("{type: 'change', text: '# other typed', generation: 1}");
  inputs.text = "# other typed";
  inputs.documentGeneration = 2;  // the same text loaded again: only the start position is sent
  sync.update(inputs);
  post("{type: 'change', text: '# other typed twice', generation: 1}");
  post("{type: 'change', text: '# other typed anew', generation: 2}");
  // Nothing is drained before this point, yet the first change still gets through although the
  // window has reached generation 2. A change is thus judged by the generation at the time it
  // arrives, not when the queue runs.
  main.drain();
  EXPECT_EQ(texts, (std::vector<std::string>{"# start typed", "# other typed", "# other typed anew"}));
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], EditorPageSync::newDocumentScript("# other", 1));
  EXPECT_EQ(scripts[1], EditorPageSync::startPositionScript(2));
  EXPECT_NE(scripts[1].find("window.wrenDocumentGeneration = 2;"), std::string::npos);
}

TEST_F(EditorPageSyncTest, MalformedMessagesChangeNothing) {
  becomeReady();
  // Covers bodies that are not objects, missing or wrongly typed fields, and image data that is no
  // data URL, is not base64, or has a line break inside the base64. The last two bodies are well
  // formed but have nothing to report to the window.
  for (const char* body : {"'just text'", "[1, 2]", "null", "{}", "{type: 5}", "{type: 'change'}",
                           "{type: 'change', text: 7}", "{type: 'pasteImage'}", "{type: 'pasteImage', dataUrl: 'x'}",
                           "{type: 'pasteImage', dataUrl: 'data:image/png;base64,@@@@'}",
                           "{type: 'pasteImage', dataUrl: 'data:image/png;base64,QUJD\\nRA=='}",
                           "{type: 'error', message: 'boom'}", "{type: 'unknown'}"}) {
    post(body);
  }
  // Needed before the checks: without a drain the lists would be empty even if a message had been
  // accepted.
  main.drain();
  EXPECT_TRUE(scripts.empty());
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(images.empty());
  EXPECT_TRUE(blocks.empty());
}

TEST_F(EditorPageSyncTest, ActiveBlocksAndPastedImages) {
  becomeReady();
  post("{type: 'activeBlock', block: {type: 'mermaid', content: 'graph TD'}}");
  post("{type: 'activeBlock', block: null}");
  // A block without content is reported like no block at all. The callback still runs, which is
  // why three entries are expected.
  post("{type: 'activeBlock', block: {type: 'math'}}");
  post("{type: 'pasteImage', dataUrl: 'data:image/png;base64,iVBORw0KGgo='}");
  main.drain();
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0], (ActiveBlock{"mermaid", "graph TD"}));
  EXPECT_FALSE(blocks[1]);
  EXPECT_FALSE(blocks[2]);
  // The window gets the decoded bytes, not the data URL: twelve base64 characters with one "="
  // give the eight bytes of the PNG signature.
  EXPECT_EQ(images, (std::vector<std::string>{"\x89PNG\r\n\x1a\n"}));
}

}  // namespace
}  // namespace wren::app

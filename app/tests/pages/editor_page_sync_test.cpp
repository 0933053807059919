#include <gtest/gtest.h>

#include "js_context.hpp"
#include "support/main_queue.hpp"
#include "pages/editor_page_sync.hpp"

namespace wren::app {
namespace {

class EditorPageSyncTest : public ::testing::Test {
 protected:
  EditorPageSyncTest()
      : inputs{"# start", EditorTheme{false, "#fff", "#eee", "#000", "#ccc"}, 14, 0, 0, false},
        sync(inputs, EditorHostActions{
                         [this](const std::string& s) { scripts.push_back(s); },
                         [this](Task t) { main.post(std::move(t)); },
                         [this](const std::string& t) {
                           texts.push_back(t);
                           // As the window does: the view model announces the text, the host updates.
                           if (echoToHost) {
                             inputs.text = t;
                             sync.update(inputs);
                           }
                         },
                         [this](const std::optional<ActiveBlock>& b) { blocks.push_back(b); },
                         [this](const std::string& b) { images.push_back(b); },
                         [this] { ++readyCalls; },
                         [this](const std::string& script, std::function<void(JSCValue*)> done) {
                           questions.push_back(script);
                           answers.push_back(std::move(done));
                         },
                         [this](const std::vector<TextEdit>& e) {
                           edits.push_back(e);
                           return editsFit;
                         },
                     }) {}

  void post(const std::string& bodyScript) {
    JSCValue* body = js.value("(" + bodyScript + ")");
    sync.receive(body);
    g_object_unref(body);
  }
  void becomeReady() {
    post("{type: 'ready'}");
    scripts.clear();
  }

  testing::JsContext js;
  ManualMainQueue main;
  std::vector<std::string> scripts, texts, images;
  std::vector<std::optional<ActiveBlock>> blocks;
  int readyCalls = 0;
  bool echoToHost = false;
  std::vector<std::vector<TextEdit>> edits;
  bool editsFit = true;
  std::vector<std::string> questions;
  std::vector<std::function<void(JSCValue*)>> answers;
  // Answers the oldest open question with the page value `answerScript`.
  void answer(const std::string& answerScript) {
    ASSERT_FALSE(answers.empty());
    auto done = std::move(answers.front());
    answers.erase(answers.begin());
    JSCValue* value = js.value("(" + answerScript + ")");
    done(value);
    g_object_unref(value);
  }
  EditorInputs inputs;
  EditorPageSync sync;
};

TEST_F(EditorPageSyncTest, NothingIsSentBeforeReadyAndReadyDeliversTheNewestInputs) {
  inputs.text = "loaded meanwhile";
  inputs.documentGeneration = 1;
  sync.update(inputs);
  EXPECT_TRUE(scripts.empty());
  post("{type: 'ready'}");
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
  inputs.text = "# start typed";
  sync.update(inputs);
  EXPECT_TRUE(scripts.empty());
  post("{type: 'change', text: '# start typed'}");
  main.drain();
  EXPECT_EQ(texts.size(), 1u) << "an unchanged text is not passed on again";
}

TEST_F(EditorPageSyncTest, GenerationsAndKindsChooseTheScript) {
  becomeReady();
  inputs.text = "assistant edit";
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{EditorPageSync::undoableTextScript("assistant edit", 0, 0)}));
  scripts.clear();

  inputs.text = "another document";
  inputs.documentGeneration = 1;
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{EditorPageSync::newDocumentScript("another document", 1)}));
  scripts.clear();

  inputs.documentGeneration = 2;
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{EditorPageSync::startPositionScript(2)}));
  scripts.clear();

  inputs.isSvg = true;
  sync.update(inputs);
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{EditorPageSync::languageScript(true)}));
  EXPECT_NE(scripts[0].find("'xml'"), std::string::npos);
  scripts.clear();

  inputs.fontSize = 16;
  inputs.theme.editorBg = "#111";
  sync.update(inputs);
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
  post("{type: 'change', text: '# start typed again'}");
  post("{type: 'change', text: '# start typed again', generation: 0}");
  post("{type: 'change', text: '# other typed', generation: 1}");
  inputs.text = "# other typed";
  inputs.documentGeneration = 2;  // the same text loaded again: only the start position is sent
  sync.update(inputs);
  post("{type: 'change', text: '# other typed twice', generation: 1}");
  post("{type: 'change', text: '# other typed anew', generation: 2}");
  main.drain();
  // Changes still waiting on the main queue when the window replaced the document are of the old
  // one too: delivered, they would become the new document's text.
  EXPECT_EQ(texts, (std::vector<std::string>{"# other typed anew"}));
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], EditorPageSync::newDocumentScript("# other", 1));
  EXPECT_EQ(scripts[1], EditorPageSync::startPositionScript(2));
  EXPECT_NE(scripts[1].find("window.wrenDocumentGeneration = 2;"), std::string::npos);
}

// Under load several changes wait on the main queue; the window's echo of an older one must not
// be sent back, or the page would lose the keys typed since.
TEST_F(EditorPageSyncTest, TextsTheWindowHasNotTakenYetAreNeverUndoneByItsEcho) {
  becomeReady();
  echoToHost = true;
  post("{type: 'change', text: '# start a'}");
  post("{type: 'change', text: '# start ab'}");
  post("{type: 'change', text: '# start abc'}");
  main.drain();
  EXPECT_EQ(texts, (std::vector<std::string>{"# start a", "# start ab", "# start abc"}));
  EXPECT_TRUE(scripts.empty()) << scripts.front();
}

// A text the window replaced from outside (an outside edit, another document) while changes of
// the page waited: those changes are of the old text and are dropped on delivery and on arrival.
TEST_F(EditorPageSyncTest, ChangesOverTakenByAnOutsideEditOrANewDocumentAreDropped) {
  becomeReady();
  post("{type: 'change', text: '# start typed'}");
  inputs.text = "assistant edit";
  inputs.externalEditGeneration = 1;
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{EditorPageSync::undoableTextScript("assistant edit", 1, 0)}));
  EXPECT_NE(scripts[0].find("window.wrenEditGeneration = 1;"), std::string::npos);
  post("{type: 'change', text: '# start typed more', generation: 0, editGeneration: 0}");
  post("{type: 'change', text: 'assistant edit!', generation: 0, editGeneration: 1}");
  post("{type: 'change', text: 'after the new document'}");
  inputs.text = "# other";
  inputs.documentGeneration = 1;
  sync.update(inputs);
  main.drain();
  EXPECT_TRUE(texts.empty()) << texts.front();
  post("{type: 'change', text: '# other typed', generation: 1, editGeneration: 1}");
  main.drain();
  EXPECT_EQ(texts, (std::vector<std::string>{"# other typed"}));
}

// Whatever the window takes in (an outside edit or a document equal to the text on screen, or
// not), the page ends on the window's text and generations: the change it sends for the next key
// carries them and reaches the window. Run against a stub page that keeps its text and its
// generations as the real one does.
TEST_F(EditorPageSyncTest, ThePageEndsOnTheWindowsGenerationsWhateverTheText) {
  struct Case {
    const char* taken;
    int64_t document;
    int64_t externalEdit;
    const char* text;
  };
  const Case cases[] = {
      {"an outside edit equal to the text", 0, 1, "# start"},
      {"another outside edit equal to the text", 0, 2, "# start"},
      {"an outside edit of another text", 0, 3, "# reloaded"},
      {"the same text as a new document", 1, 3, "# reloaded"},
      {"another document", 2, 3, "# other"},
      {"a new document and an outside edit at once, the text equal", 3, 4, "# other"},
      {"a new document and an outside edit at once, another text", 4, 5, "# last"},
  };
  js.run(
      "var pageText = '# start';"
      "window.editor = { setValue: function (t) { pageText = t; }, setPosition: function () {},"
      "                  setScrollTop: function () {} };"
      "window.replaceAllUndoable = function (t) { pageText = t; };");
  becomeReady();
  echoToHost = true;
  for (const Case& taken : cases) {
    SCOPED_TRACE(taken.taken);
    inputs.text = taken.text;
    inputs.documentGeneration = taken.document;
    inputs.externalEditGeneration = taken.externalEdit;
    sync.update(inputs);
    for (const auto& script : scripts) EXPECT_EQ(js.run(script), "") << script;
    scripts.clear();
    EXPECT_EQ(js.run("pageText"), taken.text) << "the page shows the window's text";
    texts.clear();
    js.run("pageText += ' typed';");
    post("{type: 'change', text: pageText, generation: window.wrenDocumentGeneration,"
         " editGeneration: window.wrenEditGeneration}");
    main.drain();
    EXPECT_EQ(texts, (std::vector<std::string>{std::string(taken.text) + " typed"})) << "the key reaches the window";
    // The word is deleted again: the next case starts from the text this one took in.
    js.run("pageText = '" + std::string(taken.text) + "';");
    post("{type: 'change', text: pageText, generation: window.wrenDocumentGeneration,"
         " editGeneration: window.wrenEditGeneration}");
    main.drain();
  }
}

// Save asks the page for its text, and asks again until the page has seen every key the window
// sent it: keys still queued inside WebKit when Save was pressed are in the text that is saved.
TEST_F(EditorPageSyncTest, TheCurrentTextHoldsEveryKeySentBeforeItWasAskedFor) {
  std::vector<std::string> order;
  sync.takeCurrentText([&] { order.push_back("then"); });
  EXPECT_TRUE(questions.empty()) << "before ready the window's text is the text";
  main.drain();
  EXPECT_EQ(order, (std::vector<std::string>{"then"}));

  becomeReady();
  order.clear();
  for (int i = 0; i < 3; ++i) sync.keySent();
  sync.takeCurrentText([&] { order.push_back("then: " + (texts.empty() ? std::string() : texts.back())); });
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], EditorPageSync::currentTextScript(0));
  answer("{text: '# start ab', generation: 0, editGeneration: 0, keys: 2}");
  main.drain();
  EXPECT_TRUE(order.empty()) << "one key is still on its way";
  ASSERT_EQ(questions.size(), 2u);
  answer("{text: '# start abc', generation: 0, editGeneration: 0, keys: 3}");
  main.drain();
  EXPECT_EQ(texts, (std::vector<std::string>{"# start abc"}));
  EXPECT_EQ(order, (std::vector<std::string>{"then: # start abc"})) << "the text reaches the window first";

  // A page that cannot answer (gone, or a script error) leaves the window's text as it is.
  sync.takeCurrentText([&] { order.push_back("then again"); });
  answer("null");
  main.drain();
  EXPECT_EQ(order.back(), "then again");
  EXPECT_EQ(texts.size(), 1u);

  // A burst longer than the rounds is waited for while the page keeps taking its keys.
  for (int i = 0; i < 400; ++i) sync.keySent();
  sync.takeCurrentText([&] { order.push_back("after the burst"); });
  for (int seen = 4; seen < 403; ++seen) {
    answer("{change: 0, length: 11, keys: " + std::to_string(seen) + "}");
    main.drain();
  }
  EXPECT_EQ(order.back(), "then again") << "keys are still on their way";
  answer("{change: 0, length: 11, keys: 403}");
  main.drain();
  EXPECT_EQ(order.back(), "after the burst");
}

// An outside text tells the page the last change the window took, so that the page types the
// keys after it again over the text: with an equal text every change this host holds is in the
// window's text; with another text only those the window had taken when it replaced its own.
TEST_F(EditorPageSyncTest, AnOutsideTextNamesTheLastChangeTheWindowTook) {
  becomeReady();
  post("{type: 'change', change: 1, edits: [[7, 0, 'a']], length: 8}");
  main.drain();
  post("{type: 'change', change: 2, edits: [[8, 0, 'b']], length: 9}");  // still on the main queue
  inputs.text = "outside";
  inputs.externalEditGeneration = 1;
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{EditorPageSync::undoableTextScript("outside", 1, 1)}));
  main.drain();
  EXPECT_EQ(edits.size(), 1u) << "the change of the replaced text is dropped on delivery";

  scripts.clear();
  post("{type: 'change', change: 3, edits: [[7, 0, '!']], length: 8, editGeneration: 1}");
  inputs.text = "outside!";
  inputs.externalEditGeneration = 2;
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{EditorPageSync::undoableTextScript("outside!", 2, 3)}));
}

// Keys travel as edits by UTF-16 places; the window gets them by bytes. Whatever does not follow
// on from the text held (a change skipped, a length that disagrees, edits of a replaced
// generation) takes the page's whole text instead, and changes it already holds are dropped.
TEST_F(EditorPageSyncTest, EditsTravelAndTheWholeTextOnlyWhenTheyDoNotFollowOn) {
  becomeReady();
  post("{type: 'change', change: 1, edits: [[7, 0, ' \u00e9']], length: 9}");
  main.drain();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0], (std::vector<TextEdit>{{7, 0, " \u00e9"}}));
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(questions.empty());

  // Each case follows a text of 9 units, "# start \u00e9" or the page's text as last taken.
  struct Case {
    const char* name;
    int64_t ahead;  // of the last change taken
    const char* rest;
  };
  const Case cases[] = {
      {"a change skipped", 2, "edits: [[9, 0, 'x']], length: 10"},
      {"a length that disagrees", 1, "edits: [[9, 0, 'x']], length: 11"},
      {"a place past the end", 1, "edits: [[12, 0, 'x']], length: 13"},
      {"an older generation", 1, "edits: [[9, 0, 'x']], length: 10, generation: 5"},
  };
  int64_t last = 1;
  auto change = [](int64_t number, const std::string& rest) {
    return "{type: 'change', change: " + std::to_string(number) + ", " + rest + "}";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edits.clear();
    texts.clear();
    questions.clear();
    answers.clear();
    post(change(last + c.ahead, c.rest));
    ASSERT_EQ(questions, (std::vector<std::string>{EditorPageSync::currentTextScript(-1)}));
    post(change(last + c.ahead + 1, "edits: [[0, 0, 'y']], length: 10"));
    last += c.ahead + 1;
    answer("{text: '# start page', change: " + std::to_string(last) + ", keys: 0}");
    main.drain();
    EXPECT_TRUE(edits.empty()) << "nothing is applied to a text not known";
    EXPECT_EQ(texts, (std::vector<std::string>{"# start page"}));
    post(change(last, "edits: [[0, 0, 'z']], length: 13"));
    post(change(last + 1, "edits: [[8, 4, '\u00e9']], length: 9"));
    ++last;
    main.drain();
    EXPECT_EQ(edits, (std::vector<std::vector<TextEdit>>{{{8, 4, "\u00e9"}}})) << "the change held already is dropped";
  }

  // A window whose text the edits do not fit takes the whole text held instead.
  editsFit = false;
  texts.clear();
  post(change(last + 1, "edits: [[0, 1, '>']], length: 9"));
  main.drain();
  EXPECT_EQ(texts, (std::vector<std::string>{"> start \u00e9"}));
}

// A save asks with the number of the last change taken: a page that shows the text held answers
// without its text, and a page whose text is not the one held answers with it.
TEST_F(EditorPageSyncTest, ASaveCarriesThePagesTextOnlyWhenTheHostLacksIt) {
  becomeReady();
  post("{type: 'change', change: 1, edits: [[7, 0, '!']], length: 8}");
  main.drain();
  int saved = 0;
  sync.takeCurrentText([&] { ++saved; });
  ASSERT_EQ(questions, (std::vector<std::string>{EditorPageSync::currentTextScript(1)}));
  answer("{change: 1, length: 8, keys: 0}");
  main.drain();
  EXPECT_EQ(saved, 1);
  EXPECT_TRUE(texts.empty());

  // The page normalised the text it was given (line ends): the lengths disagree.
  sync.takeCurrentText([&] { ++saved; });
  answer("{change: 1, length: 7, keys: 0}");
  main.drain();
  EXPECT_EQ(saved, 1);
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions[2], EditorPageSync::currentTextScript(-1));
  answer("{text: '#start!', change: 1, length: 7, keys: 0}");
  main.drain();
  EXPECT_EQ(saved, 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"#start!"}));
}

TEST_F(EditorPageSyncTest, MalformedMessagesChangeNothing) {
  becomeReady();
  for (const char* body : {"'just text'", "[1, 2]", "null", "{}", "{type: 5}", "{type: 'change'}",
                           "{type: 'change', text: 7}",
                           "{type: 'change', change: 1, edits: [[0, -1, 'x']], length: 8}",
                           "{type: 'change', change: 1, edits: [[0.5, 0, 'x']], length: 8}",
                           "{type: 'change', change: 1, edits: [[0, 0, 5]], length: 8}",
                           "{type: 'change', change: 1, edits: [0, 0, 'x'], length: 8}",
                           "{type: 'change', change: 1, edits: 'x', length: 8}", "{type: 'pasteImage'}", "{type: 'pasteImage', dataUrl: 'x'}",
                           "{type: 'pasteImage', dataUrl: 'data:image/png;base64,@@@@'}",
                           "{type: 'pasteImage', dataUrl: 'data:image/png;base64,QUJD\\nRA=='}",
                           "{type: 'error', message: 'boom'}", "{type: 'unknown'}"}) {
    post(body);
  }
  main.drain();
  EXPECT_TRUE(scripts.empty());
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(edits.empty());
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(images.empty());
  EXPECT_TRUE(blocks.empty());
}

TEST_F(EditorPageSyncTest, ActiveBlocksAndPastedImages) {
  becomeReady();
  post("{type: 'activeBlock', block: {type: 'mermaid', content: 'graph TD'}}");
  post("{type: 'activeBlock', block: null}");
  post("{type: 'activeBlock', block: {type: 'math'}}");
  post("{type: 'pasteImage', dataUrl: 'data:image/png;base64,iVBORw0KGgo='}");
  main.drain();
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0], (ActiveBlock{"mermaid", "graph TD"}));
  EXPECT_FALSE(blocks[1]);
  EXPECT_FALSE(blocks[2]);
  EXPECT_EQ(images, (std::vector<std::string>{"\x89PNG\r\n\x1a\n"}));
}

// The window behind the actions may close while the page's messages wait on the main queue.
TEST_F(EditorPageSyncTest, MessagesWaitingOnTheMainQueueAreDroppedWithTheirHost) {
  for (const char* message : {"{type: 'ready'}", "{type: 'activeBlock', block: {type: 'math', content: 'x'}}",
                              "{type: 'pasteImage', dataUrl: 'data:image/png;base64,iVBORw0KGgo='}"}) {
    SCOPED_TRACE(message);
    int calls = 0;
    auto host = std::make_unique<EditorPageSync>(
        inputs, EditorHostActions{[](const std::string&) {}, [this](Task t) { main.post(std::move(t)); }, nullptr,
                                  [&calls](const std::optional<ActiveBlock>&) { ++calls; },
                                  [&calls](const std::string&) { ++calls; }, [&calls] { ++calls; }, nullptr, nullptr});
    JSCValue* body = js.value(std::string("(") + message + ")");
    host->receive(body);
    g_object_unref(body);
    EXPECT_EQ(main.size(), 1u);
    host.reset();
    main.drain();
    EXPECT_EQ(calls, 0);
  }
}

}  // namespace
}  // namespace wren::app

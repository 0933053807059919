// The diff page's host side, with its scripts run against stub page functions: only the newest
// state waits for "ready" and only its differences from the built page go out; a changed side
// goes alone, the other passed as absent; an error line is logged only with its message.
#include <gtest/gtest.h>

#include <cmath>

#include "js_context.hpp"
#include "pages/diff_page_sync.hpp"
#include "shell/appearance_model.hpp"

namespace wren::app {
namespace {

// Joins a DiffPageSync to a real script context whose page functions only record their calls, so a
// test sees what the page would receive and not the script text.
class DiffPageSyncTest : public ::testing::Test {
 protected:
  DiffPageSyncTest() {
    // The side helper writes an absent text as "-", which keeps a side that was not sent apart
    // from one sent as an empty string.
    js.run(
        "var calls = [];"
        "function side(v) { return v === null || v === undefined ? '-' : v; }"
        "window.wrenSetTexts = function (a, b) { calls.push('texts ' + side(a) + '|' + side(b)); };"
        "window.wrenApplyTheme = function (c) { calls.push('theme ' + c.editorBg); };"
        "window.wrenSetFontSize = function (s) { calls.push('font ' + s); };");
    built = {"old\n", "new\n", AppearanceModel::builtInLightTokens(), 14};
  }
  // The object is made on first use from the inputs held in built, so a test that wants other
  // starting inputs must change built before its first call to sync or post.
  DiffPageSync& sync() {
    if (!sync_) {
      sync_.emplace(built, [this](const std::string& script) { js.run(script); },
                    [this](const std::string& line) { logs.push_back(line); });
    }
    return *sync_;
  }
  // The parentheses make the script read a leading brace as an object literal and not as a block.
  // The value is owned here and released once receive returns.
  void post(const std::string& bodyScript) {
    JSCValue* body = js.value("(" + bodyScript + ")");
    sync().receive(body);
    g_object_unref(body);
  }
  // The page calls made since the last look, joined by "; ".
  std::string calls() { return js.run("var c = calls.join('; '); calls = []; c"); }

  testing::JsContext js;
  DiffInputs built;
  std::optional<DiffPageSync> sync_;
  std::vector<std::string> logs;
};

TEST_F(DiffPageSyncTest, BeforeReadyOnlyTheNewestStateWaitsAndOnlyItsDifferencesAreSent) {
  DiffInputs wanted = built;
  wanted.newText = "first\n";
  sync().update(wanted);
  wanted.fontSize = 18;
  sync().update(wanted);
  // Starting again from built drops the earlier text and font size. Had the updates been merged or
  // queued, "first\n" or 18 would also reach the page at ready.
  wanted = built;
  wanted.tokens.editorBg = "#101010";
  sync().update(wanted);
  EXPECT_EQ(calls(), "") << "nothing reaches a page that is not ready";
  EXPECT_TRUE(sync().hasPending());
  post("{type: 'ready'}");
  EXPECT_EQ(calls(), "theme #101010") << "the third update differs from the built page in its theme only";
  EXPECT_FALSE(sync().hasPending());

  post("{type: 'ready'}");
  EXPECT_EQ(calls(), "") << "a ready with nothing waiting sends nothing";
}

TEST_F(DiffPageSyncTest, AReadyPageGetsOnlyWhatChanged) {
  post("{type: 'ready'}");
  struct Case {
    const char* what;
    std::function<void(DiffInputs&)> change;
    const char* sent;
    bool prefixOnly = false;  // the core words a non-number its own way
  };
  const Case cases[] = {
      {"nothing", [](DiffInputs&) {}, ""},
      {"the right side", [](DiffInputs& d) { d.newText = "newer\n"; }, "texts -|newer\n"},
      {"the left side", [](DiffInputs& d) { d.oldText = "older\n"; }, "texts older\n|-"},
      {"both sides", [](DiffInputs& d) { d.oldText = "a"; d.newText = "b"; }, "texts a|b"},
      {"the theme", [](DiffInputs& d) { d.tokens.editorBg = "#222222"; }, "theme #222222"},
      {"the font size", [](DiffInputs& d) { d.fontSize = 16; }, "font 16"},
      {"a font size that is no number", [](DiffInputs& d) { d.fontSize = std::nan(""); }, "font ", true},
      {"the same NaN again, never equal to itself", [](DiffInputs&) {}, "font ", true},
  };
  // The changes pile up across the rows, so each row is measured against the state sent by the row
  // before it: after "newer\n" has gone out, the left side row sends "older\n" alone.
  DiffInputs wanted = built;
  for (const Case& c : cases) {
    c.change(wanted);
    sync().update(wanted);
    // Reading the calls also empties the list, so a row sees only what its own update caused.
    const std::string sent = calls();
    if (c.prefixOnly) {
      EXPECT_TRUE(sent.starts_with(c.sent)) << c.what << ": " << sent;
    } else {
      EXPECT_EQ(sent, c.sent) << c.what;
    }
  }
}

// Of these six messages only the first is logged. A missing message, a number as message, another
// type, a body that is no object and a type that is no string are all passed over without a log
// line.
TEST_F(DiffPageSyncTest, PageErrorsAreLoggedOnlyWithTheirMessage) {
  post("{type: 'error', message: 'boom at 3:4'}");
  post("{type: 'error'}");
  post("{type: 'error', message: 7}");
  post("{type: 'other', message: 'x'}");
  post("'not an object'");
  post("{type: 5}");
  EXPECT_EQ(logs, std::vector<std::string>{"diff shell: boom at 3:4"});
  EXPECT_FALSE(sync().isReady()) << "none of them is a ready";
}

}  // namespace
}  // namespace wren::app

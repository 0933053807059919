/*
 * Runs the page scripts that EditorPageSync builds in a JavaScript context and reads back what
 * stubbed page functions received, so escaping is judged by the value that arrives and not by how
 * the script is spelled. A test that needs the page first installs its stubs as globals, then runs
 * the generated script and compares a global with the text it put in. The last test checks the
 * number formatting by itself.
 */
#include <gtest/gtest.h>

#include <limits>

#include "js_context.hpp"
#include "pages/editor_page_sync.hpp"
#include "pages/script_values.hpp"

namespace wren::app {
namespace {

// The space after \x01 is needed: a hex escape takes every hex digit that follows, so the first
// letter of "end" would become part of it.
const std::string kHostile =
    "it's \"quoted\" \\ back\\slash </script><script>alert(1)</script>\r\n line\u2028sep\u2029para "
    "\U0001F600 astral \t tab \x01 end";

TEST(ScriptValues, DocumentTextsReachThePageUnchanged) {
  testing::JsContext js;
  js.run("var received = null; window.replaceAllUndoable = function (t) { received = t; }; window.editor = {};");
  EXPECT_EQ(js.run(EditorPageSync::undoableTextScript(kHostile, 0, 0) + "; received"), kHostile);

  js.run("window.editor = { setValue: function (t) { received = t; }, setPosition: function () {},"
         " setScrollTop: function () {} };");
  EXPECT_EQ(js.run(EditorPageSync::newDocumentScript(kHostile, 1) + "; received"), kHostile);
  EXPECT_EQ(js.run("JSON.parse('" + std::string("[\"x\"]") + "')[0]"), "x");
}

TEST(ScriptValues, ShortTextsReachThePageUnchanged) {
  testing::JsContext js;
  js.run("var got = []; window.formatMarkdown = function (p, s) { got = [p, s]; };");
  const std::string prefix = "'\\\n\r**";
  const std::string suffix = "\u2028</script>\"";
  js.run(EditorPageSync::formatScript(prefix, suffix));
  EXPECT_EQ(js.run("got[0]"), prefix);
  EXPECT_EQ(js.run("got[1]"), suffix);
}

TEST(ScriptValues, ScriptsBeforeThePageIsReadyDoNothing) {
  testing::JsContext js;
  // No stub is installed here, so each script must cope with missing page globals. The trailing
  // 'ok' is reached only if the script before it did not throw.
  for (const auto& script :
       {EditorPageSync::undoableTextScript("x", 1, 0), EditorPageSync::newDocumentScript("x", 1),
        EditorPageSync::typeTextScript("x"), EditorPageSync::typedAheadScript("x"), EditorPageSync::currentTextScript(3),
        EditorPageSync::startPositionScript(1), EditorPageSync::themeScript({}), EditorPageSync::languageScript(true),
        *EditorPageSync::fontSizeScript(14), EditorPageSync::formatScript("a", "b")}) {
    EXPECT_EQ(js.run(script + "; 'ok'"), "ok") << script;
  }
}

TEST(ScriptValues, ThemeColoursCannotEndTheScriptEarly) {
  testing::JsContext js;
  js.run("var theme = null; window.monaco = { editor: { defineTheme: function (n, t) { theme = t; },"
         " setTheme: function () {} } };");
  // Pasted in raw, the first colour would close a single-quoted string and its call, and run the
  // rest as code.
  EditorTheme colours{true, "#1e1e1e'); alert('x", "a\\b", "#fff", "#000"};
  js.run(EditorPageSync::themeScript(colours));
  EXPECT_EQ(js.run("theme.colors['editor.background']"), colours.editorBg);
  EXPECT_EQ(js.run("theme.colors['editor.lineHighlightBackground']"), "a\\b");
  EXPECT_EQ(js.run("theme.base"), "vs-dark");
}

TEST(ScriptValues, Numbers) {
  EXPECT_EQ(scriptNumber(14), "14.0");
  EXPECT_EQ(scriptNumber(16.5), "16.5");
  EXPECT_FALSE(scriptNumber(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(scriptNumber(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(EditorPageSync::fontSizeScript(-std::numeric_limits<double>::infinity()));
}

}  // namespace
}  // namespace wren::app

/*
 * Tests the preview's update logic without a web view: the actions given to PreviewPageSync record
 * loads, scripts, links and log lines in the fixture. Inputs go in through update,
 * navigationFinished plays the end of a page load, and post delivers messages as JavaScript
 * values. Expected scripts are often built with the class's own static functions, so some tests
 * also run scripts in a JavaScript context to check their effect. Language replies pass through a
 * manual queue and appear only when it is drained.
 */
#include <gtest/gtest.h>

#include "js_context.hpp"
#include "support/main_queue.hpp"
#include "temp_dir.hpp"
#include "pages/preview_page_sync.hpp"

namespace wren::app {
namespace {

class PreviewPageSyncTest : public ::testing::Test {
 protected:
  PreviewPageSyncTest()
      : sync(PreviewHostActions{
            [this](const PreviewPageLoad& l) { loads.push_back(l); },
            [this](const std::string& s) { scripts.push_back(s); },
            [this](const std::string& s) { scripts.push_back("CONTENT " + s); },
            [this](Task t) { main.post(std::move(t)); },
            [this](const std::string& t) { links.push_back(t); },
            [this](const std::string& line, bool error) { logs.push_back((error ? "E " : "D ") + line); },
            resources.path(),
            "file://" + resources.str() + "/",
        }) {
    // The source holds both kinds of quotes, so a reply script must escape it properly to give it
    // back unchanged.
    resources.write("vendor/prism/components/prism-yaml.min.js", "Prism.languages.yaml={'a':\"b\"};");
    inputs = {"<p>one</p>", 14, resources.path() / "notes", false, 0};
  }

  void post(const std::string& handler, const std::string& bodyScript) {
    // The parentheses make JavaScript read a body such as {id: 'yaml'} as an object and not as a
    // block.
    JSCValue* body = js.value("(" + bodyScript + ")");
    sync.receive(handler, body);
    g_object_unref(body);
  }

  wren::testing::TempDir resources;
  testing::JsContext js;
  ManualMainQueue main;
  std::vector<PreviewPageLoad> loads;
  // Content updates arrive through an action of their own and are stored with the prefix "CONTENT
  // ", so one list shows their order among the other scripts.
  std::vector<std::string> scripts, links, logs;
  PreviewInputs inputs;
  // Stays after the other members: its actions read resources.path() during construction, and it
  // is destroyed before the queue and lists that its callbacks use.
  PreviewPageSync sync;
};

TEST_F(PreviewPageSyncTest, FirstUpdateLoadsAndOnlyTheNewestBodyFollowsTheLoad) {
  sync.update(inputs);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].baseUrl, "wren-asset:///");
  EXPECT_TRUE(scripts.empty());
  inputs.html = "<p>two</p>";
  inputs.documentGeneration = 1;
  sync.update(inputs);
  inputs.html = "<p>three</p>";
  inputs.fontSize = 16;
  sync.update(inputs);
  EXPECT_TRUE(scripts.empty());
  sync.navigationFinished();
  // The second body is never sent, yet its new generation still counts: the page was loaded with
  // generation 0, so the third body goes out with reset true.
  EXPECT_EQ(scripts, (std::vector<std::string>{"CONTENT " + PreviewPageSync::contentUpdateScript("<p>three</p>", true),
                                               "document.body.style.fontSize = '16.0px';",
                                               PreviewPageSync::colorSchemeScript(false)}));
}

TEST_F(PreviewPageSyncTest, InPlaceUpdatesAndRebuildsOnAnotherFolder) {
  sync.update(inputs);
  sync.navigationFinished();
  // Each update changes one input and adds one script: a body without reset, then a scroll reset
  // for the generation alone, then the minimap. The repeated last update adds nothing.
  inputs.html = "<p>typed</p>";
  sync.update(inputs);
  inputs.documentGeneration = 1;
  sync.update(inputs);
  inputs.showMinimap = true;
  sync.update(inputs);
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{PreviewPageSync::colorSchemeScript(false),
                                               "CONTENT " + PreviewPageSync::contentUpdateScript("<p>typed</p>", false),
                                               PreviewPageSync::scrollResetScript(),
                                               PreviewPageSync::minimapScript(true)}));
  scripts.clear();
  // Losing the folder calls for a new page, now based on the resources' file address, and no
  // script may go out before that load finishes.
  inputs.documentDirectory.reset();
  sync.update(inputs);
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[1].baseUrl, "file://" + resources.str() + "/");
  EXPECT_TRUE(scripts.empty());
  EXPECT_FALSE(sync.documentDirectory());
}

TEST_F(PreviewPageSyncTest, TheColourSchemeFollowsTheWindowInPlaceAndAfterEveryLoad) {
  inputs.isDark = true;
  sync.update(inputs);
  inputs.isDark = false;
  sync.update(inputs);
  EXPECT_TRUE(scripts.empty()) << "nothing before the page has loaded";
  sync.navigationFinished();
  EXPECT_EQ(scripts, (std::vector<std::string>{PreviewPageSync::colorSchemeScript(false)})) << "only the newest";
  scripts.clear();
  sync.update(inputs);
  EXPECT_TRUE(scripts.empty()) << "an unchanged scheme is not sent again";
  inputs.isDark = true;
  sync.update(inputs);
  EXPECT_EQ(scripts, (std::vector<std::string>{PreviewPageSync::colorSchemeScript(true)}));
  EXPECT_EQ(loads.size(), 1u) << "a scheme change never reloads the page";
  scripts.clear();
  // Another folder means a new page that knows nothing of the earlier scheme, so dark is sent
  // again although the input has not changed.
  inputs.documentDirectory = resources.path() / "other";
  sync.update(inputs);
  sync.navigationFinished();
  EXPECT_EQ(scripts, (std::vector<std::string>{PreviewPageSync::colorSchemeScript(true)})) << "a new page gets it";

  // The comparisons above use the same function on both sides, so the scripts are run here to
  // check what they really pass to the page.
  js.run("var got = []; window.__wrenSetColorScheme = function (s) { got.push(s); };");
  js.run(PreviewPageSync::colorSchemeScript(true) + PreviewPageSync::colorSchemeScript(false));
  EXPECT_EQ(js.run("got.join(',')"), "dark,light");
}

TEST_F(PreviewPageSyncTest, ContentUpdateRunsThePagesFunctionWithTheExactBody) {
  js.run("var got = null; window.__wrenApplyContent = function (h, r) { got = [h, r]; };");
  // The body collects what could break a script's string or get changed on the way: both quotes, a
  // backslash, a closing script tag, U+2028 and CR LF.
  const std::string body = "<p>'\"\\</script>\u2028\r\n</p>";
  js.run(PreviewPageSync::contentUpdateScript(body, true));
  EXPECT_EQ(js.run("got[0]"), body);
  EXPECT_EQ(js.run("String(got[1])"), "true");
}

TEST_F(PreviewPageSyncTest, MessagesFromThePage) {
  post("previewLogging", "'Console Error: boom'");
  post("previewLogging", "'RENDER_COMPLETE'");
  // Neither this object nor the number 42 below is a string, so both are dropped without a log
  // line or a link.
  post("previewLogging", "{line: 'x'}");
  post("wikiLinkNavigation", "'Other Note'");
  post("wikiLinkNavigation", "42");
  EXPECT_EQ(logs, (std::vector<std::string>{"E Preview JS: Console Error: boom", "D Preview JS: RENDER_COMPLETE"}));
  EXPECT_EQ(links, (std::vector<std::string>{"Other Note"}));

  // Five requests give two replies: yaml gets its source and missing, which has no file, gets
  // null. The ids c++ and a/b and the request without a reqId get no reply.
  post("prismLanguageLoader", "{id: 'yaml', reqId: 'r1'}");
  post("prismLanguageLoader", "{id: 'c++', reqId: 'r2'}");
  post("prismLanguageLoader", "{id: 'a/b', reqId: 'r3'}");
  post("prismLanguageLoader", "{id: 'missing', reqId: 'r4'}");
  post("prismLanguageLoader", "{id: 'yaml'}");
  main.drain();
  ASSERT_EQ(scripts.size(), 2u);
  js.run("var replies = {}; window.__wrenPrismResolve = function (id, src) { replies[id] = src; };");
  js.run(scripts[0]);
  js.run(scripts[1]);
  EXPECT_EQ(js.run("replies.r1"), "Prism.languages.yaml={'a':\"b\"};");
  EXPECT_EQ(js.run("String(replies.r4)"), "null");
}

// The window behind the view may close while a language's reply waits on the main queue.
TEST_F(PreviewPageSyncTest, APrismReplyWaitingOnTheMainQueueIsDroppedWithItsHost) {
  // The test has to destroy the host midway, so it makes its own and leaves the fixture's sync
  // alone.
  auto host = std::make_unique<PreviewPageSync>(PreviewHostActions{
      nullptr, [this](const std::string& s) { scripts.push_back(s); }, nullptr,
      [this](Task t) { main.post(std::move(t)); }, nullptr, nullptr, resources.path(), std::nullopt});
  JSCValue* body = js.value("({id: 'yaml', reqId: 'r1'})");
  host->receive("prismLanguageLoader", body);
  g_object_unref(body);
  // Shows that a reply was really queued, so the empty list at the end is due to the host's
  // destruction and not to an ignored request.
  EXPECT_EQ(main.size(), 1u);
  host.reset();
  // The queued task still runs here, after its host is gone, and must send nothing.
  main.drain();
  EXPECT_TRUE(scripts.empty());
}

}  // namespace
}  // namespace wren::app

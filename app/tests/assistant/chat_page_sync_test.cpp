// The chat page's host side: when it loads, patches or waits, what Copy and Insert hand on, and
// that model output reaches the page as data only.
#include <gtest/gtest.h>

#include <utility>

#include "js_context.hpp"
#include "assistant/chat_page_sync.hpp"
#include "shell/app_model.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;

// Counts matches that do not overlap. `part` must not be empty, since the search moves on by its
// length.
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Puts the test in the place of the web view: page loads, scripts, copies and inserts are recorded
// in vectors, and the test itself says when a load has finished. That makes each order of update,
// load and patch reproducible without a browser.
class ChatPageSyncTest : public ::testing::Test {
 protected:
  ChatPageSyncTest()
      : sync({[this](const std::string& markdown) {
                ++renders;
                return "<p>" + markdown + "</p>";
              },
              [this](const std::string& html) { loads.push_back(html); },
              [this](const std::string& script, std::function<void()> finished) {
                scripts.push_back(script);
                if (pageRunsAtOnce) {
                  // Here the completion runs inside the very call that sent the script, so `sync`
                  // is re-entered before its own update has returned.
                  finished();
                } else {
                  running.push_back(std::move(finished));
                }
              },
              [this](const std::string& text) { copied.push_back(text); },
              [this](const std::string& text) { inserted.push_back(text); }},
             "/* bridge */") {
    theme.name = "Light";
    messages = {{"U1", core::Role::user, "question"}, {"A1", core::Role::assistant, "answer"}};
  }

  // The parentheses make JavaScript read `{...}` as an object and not as a block. The value's
  // reference belongs to the caller and is released once `receive` returns.
  void post(const std::string& bodyScript) {
    JSCValue* body = js.value("(" + bodyScript + ")");
    sync.receive(body);
    g_object_unref(body);
  }
  // Brings the page to its settled state and forgets the load that took, so a test counts only
  // what it causes. `renders` keeps counting, which is why a test that compares it takes its own
  // starting value.
  void loaded() {
    sync.update(messages, theme);
    sync.navigationFinished();
    loads.clear();
    scripts.clear();
  }

  testing::JsContext js;
  // Off: the page runs a patch only when the test calls its completion from `running`.
  bool pageRunsAtOnce = true;
  std::vector<std::function<void()>> running;
  int renders = 0;
  std::vector<std::string> loads, scripts, copied, inserted;
  core::ThemeTokens theme{};
  std::vector<UIChatMessage> messages;
  // Declared last, because its callbacks use the members above.
  ChatPageSync sync;
};

TEST_F(ChatPageSyncTest, TheFirstUpdateLoadsAndAnUpdateDuringTheLoadBecomesAPatchAfterIt) {
  sync.update(messages, theme);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_NE(loads[0].find("/* bridge */"), std::string::npos);
  EXPECT_NE(loads[0].find("answer"), std::string::npos);
  messages[1].content = "answer, longer";
  sync.update(messages, theme);
  messages[1].content = "answer, longer still";
  sync.update(messages, theme);
  // While the page loads, updates cause neither a second load nor a script, since there is no page
  // yet to patch.
  EXPECT_EQ(loads.size(), 1u);
  EXPECT_TRUE(scripts.empty());
  sync.navigationFinished();
  ASSERT_EQ(scripts.size(), 1u) << "only the newest waiting update is sent";
  // Each message in a patch has one "id", so their number is the number of bubbles patched.
  EXPECT_EQ(count(scripts[0], "\"id\":"), 1u);
  EXPECT_NE(scripts[0].find("answer, longer still"), std::string::npos);
  EXPECT_EQ(loads.size(), 1u);
}

TEST_F(ChatPageSyncTest, ANewMessageOrThemeReloadsAndATokenPatchesOnlyItsBubble) {
  loaded();
  messages.push_back({"U2", core::Role::user, "next"});
  messages.push_back({"A2", core::Role::assistant, ""});
  sync.update(messages, theme);
  // Two added messages in one update cost one load, not two.
  EXPECT_EQ(loads.size(), 1u);
  sync.navigationFinished();
  const int rendersBefore = renders;
  messages[3].content = "tok";
  sync.update(messages, theme);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(count(scripts[0], "\"id\":"), 1u);
  EXPECT_NE(scripts[0].find("A2"), std::string::npos);
  EXPECT_EQ(scripts[0].find("U1"), std::string::npos);
  EXPECT_EQ(renders, rendersBefore + 1) << "only the changed message is rendered again";
  sync.update(messages, theme);
  // With nothing changed there is nothing to patch, and the page is only told to scroll down.
  EXPECT_EQ(scripts.back(), ChatPageSync::kScrollToBottomScript);
  theme.isDark = true;
  sync.update(messages, theme);
  EXPECT_EQ(loads.size(), 2u);
  // The swap keeps the same messages with the same texts, so only their order can cause the third
  // load.
  std::swap(messages[0], messages[1]);
  sync.navigationFinished();
  sync.update(messages, theme);
  EXPECT_EQ(loads.size(), 3u) << "a moved message rebuilds the page";
}

TEST_F(ChatPageSyncTest, TokensThatComeWhileAPatchRunsAreSentAsOnePatchOfTheNewestText) {
  pageRunsAtOnce = false;
  messages[1].content = "";
  loaded();
  // "a" goes out at once and its completion is held back, so the three longer texts find a patch
  // running. Each replaces the one waiting before it, leaving "a b c d".
  for (const char* text : {"a", "a b", "a b c", "a b c d"}) {
    messages[1].content = text;
    sync.update(messages, theme);
  }
  // The bodies a patch hands the page, as the page receives them.
  js.run("var bodies = []; window.wrenUpdateMessage = function (m) { bodies.push(m.bodyHtml); };");
  // Runs the patch with a page function that only collects bodies. Joining them with "|" would
  // show a second body in the same script.
  const auto bodies = [&](const std::string& script) { return js.run("bodies = []; " + script + "; bodies.join('|')"); };
  ASSERT_EQ(scripts.size(), 1u) << "the next patch waits for the page to run the first";
  EXPECT_EQ(bodies(scripts[0]), "<p>a</p>");
  ASSERT_EQ(running.size(), 1u);
  // The list is emptied before the completion is called, because the completion sends the next
  // patch, which adds to `running` again.
  std::exchange(running, {})[0]();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(bodies(scripts[1]), "<p>a b c d</p>");
  std::exchange(running, {})[0]();
  EXPECT_EQ(scripts.size(), 2u) << "nothing waited, so nothing more is sent";

  // A reload while a patch runs: its completion, coming late, sends nothing to the new page.
  messages[1].content = "a b c d e";
  // This is the third script. It is still running when the added message below forces a reload.
  sync.update(messages, theme);
  ASSERT_EQ(running.size(), 1u);
  const auto late = std::exchange(running, {})[0];
  messages.push_back({"U2", core::Role::user, "more"});
  sync.update(messages, theme);
  messages[2].content = "more, edited";
  sync.update(messages, theme);
  // The page this patch was meant for is gone, and the edited text waits for the load. A late
  // completion that sent it now would reach a page that is not ready, so the count stays at three.
  late();
  EXPECT_EQ(scripts.size(), 3u);
  sync.navigationFinished();
  ASSERT_EQ(scripts.size(), 4u) << "the update that waited for the load is patched after it";
  EXPECT_NE(scripts[3].find("more, edited"), std::string::npos);
}

TEST_F(ChatPageSyncTest, CopyAndInsertUseTheDisplayTextAndIgnoreWhatTheyDoNotKnow) {
  // The reply holds an edit block, so its stored text and its display text differ and the test can
  // tell which one is handed on.
  messages[1].content = "Here you go.\n<<<<\nold\n====\nnew\n>>>>";
  messages.push_back({"A2", core::Role::assistant, ""});  // still streaming
  loaded();
  const std::string shown = core::displayTextForAssistantMessage(messages[1].content);
  ASSERT_EQ(shown.find("<<<<"), std::string::npos);
  post(R"({type: "copyMessage", id: "A1"})");
  post(R"({type: "insertMessage", id: "A1"})");
  post(R"({type: "copyMessage", id: "U1"})");
  // In turn: a reply without text, an unknown id, an id that is a number, no id, an unknown type,
  // no type, and a body that is no object. None may reach a callback.
  for (const char* ignored : {R"({type: "insertMessage", id: "A2"})", R"({type: "copyMessage", id: "NOPE"})",
                              R"({type: "copyMessage", id: 7})", R"({type: "copyMessage"})",
                              R"({type: "deleteMessage", id: "A1"})", R"({id: "A1"})", R"("copyMessage")"}) {
    post(ignored);
  }
  EXPECT_EQ(copied, (std::vector<std::string>{shown, "question"}));
  EXPECT_EQ(inserted, std::vector<std::string>{shown});
}

// Model output through the real renderer and update script: HTML, script tags, a closing script
// tag and line separators reach the page function as one text and run nothing.
TEST(ChatPageHostile, ModelOutputRunsNothing) {
  wren::testing::TempDir data;
  AppModel app(data.str());
  std::vector<std::string> scripts, loads;
  // Uses the core's own conversion, since the cleaning of the HTML is part of what is tested. Copy
  // and Insert get no callbacks because nothing is posted here.
  ChatPageSync sync({[&](const std::string& markdown) { return app.core()->convertAndSanitize(markdown); },
                     [&](const std::string& html) { loads.push_back(html); },
                     [&](const std::string& script, const std::function<void()>& finished) {
                       scripts.push_back(script);
                       finished();
                     },
                     nullptr, nullptr},
                    "");
  // Tries several ways out: a script element, a closing tag that would end a surrounding script,
  // an event handler, a quote that would end a string literal, and a javascript: link. U+2028 and
  // U+2029 count as line ends in JavaScript and used to break string literals.
  const std::string hostile =
      "<script>window.pwned = 1</script></script><img src=x onerror=\"window.pwned = 2\">"
      "\u2028');window.pwned = 3;//\u2029<a href=\"javascript:window.pwned=4\">x</a>";
  // The user's message carries the text into the page as it loads, and the reply carries it in
  // later as a patch, so both routes are covered.
  std::vector<UIChatMessage> messages{{"U1", core::Role::user, hostile}, {"A1", core::Role::assistant, ""}};
  core::ThemeTokens theme{};
  sync.update(messages, theme);
  sync.navigationFinished();
  messages[1].content = hostile;
  sync.update(messages, theme);
  ASSERT_EQ(scripts.size(), 1u);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(count(loads[0], "window.pwned = 1"), 0u) << "the page carries no live script of the reply";

  testing::JsContext js;
  js.run("var received = []; window.wrenUpdateMessage = function (m) { received.push(m); };");
  // 'ran' comes back only if the whole script parses and throws nothing.
  EXPECT_EQ(js.run(scripts[0] + "; 'ran'"), "ran");
  EXPECT_EQ(js.run("String(typeof window.pwned)"), "undefined");
  // Exactly one call means that the text stayed inside its argument and did not split the script.
  EXPECT_EQ(js.run("String(received.length)"), "1");
  const std::string body = js.run("received[0].bodyHtml");
  // The body is meant to be used as HTML, so arriving as plain data is not enough; it must also
  // hold nothing that would run once inserted.
  for (const char* live : {"<script", "onerror", "javascript:"}) EXPECT_EQ(body.find(live), std::string::npos) << live;
}

}  // namespace
}  // namespace wren::app

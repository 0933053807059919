/*
 * Builds the chat page from one fixed set of options and checks it at several levels: the element
 * tree, the theme variables, the JSON of single messages, the script snippets that update a live
 * page, and the configuration embedded in it. The sample data contains characters with a meaning
 * in CSS, JSON and HTML, so the tests show which layer changes them and which leaves them alone.
 */
#include <gtest/gtest.h>

#include "json/value.hpp"
#include "page_skeleton.hpp"
#include "pages/chat_shell.hpp"

namespace wren::chat_shell {
namespace {

// The border value carries CSS punctuation on purpose. Put into the style block as it stands, it
// would close the rule and start another one.
theme::ThemeTokens tokens() {
  theme::ThemeTokens t;
  t.text_primary = "#111";
  t.text_secondary = "#222";
  t.text_muted = "#333";
  t.accent = "#fc0";
  t.bg_primary = "#fafafa";
  t.bg_secondary = "#444";
  t.bg_tertiary = "rgba(1, 2, 3, 0.5)";
  t.border = "#555; } body { color: red";
  t.success = "#666";
  return t;
}

ChatRenderMessage message(std::string id, chat_history::Role role, std::string body, bool can_insert) {
  ChatRenderMessage m;
  m.id = std::move(id);
  m.role = role;
  m.body_html = std::move(body);
  m.can_insert = can_insert;
  return m;
}

// The second message has a quote in its id and a closing script tag in its body, and its System
// role comes out as "assistant".
ChatRenderOptions options() {
  ChatRenderOptions o;
  o.messages = {message("u1", chat_history::Role::User, "<p>hi</p>", false),
                message("s\"1", chat_history::Role::System, "<p></script></p>", true)};
  o.theme = tokens();
  o.asset_base_url = "A/";
  o.bridge_script = "bridge({{CONFIG_JSON}})";
  o.show_typing_indicator = true;
  return o;
}

// Fixes the order and nesting of the elements, with two scripts in the head and one after the
// transcript. Script and style contents do not appear in the skeleton, so the other tests cover
// them.
TEST(ChatPage, Skeleton) {
  EXPECT_EQ(testing::page_skeleton(build_chat_html(options())), R"skel(html
  head
    title | AI assistant conversation
    meta charset="utf-8"
    meta content="default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:" http-equiv="Content-Security-Policy"
    meta name="viewport" content="width=device-width, initial-scale=1"
    style
    script
    script
  body
    div id="transcript"
    script
)skel");
}

TEST(ChatPage, ThemeBlock) {
  const auto page = build_chat_html(options());
  // The semicolon, braces and colon are gone from the border value while its spaces remain, which
  // explains the double spaces. The rgba value keeps its parentheses and commas. No token sets
  // accent-on; the page adds it, black for this light accent.
  EXPECT_NE(page.find(R"(<style>:root {
    --wren-text-primary: #111;
    --wren-text-secondary: #222;
    --wren-text-muted: #333;
    --wren-accent: #fc0;
    --wren-accent-on: #000000;
    --wren-bg-primary: #fafafa;
    --wren-bg-secondary: #444;
    --wren-bg-tertiary: rgba(1, 2, 3, 0.5);
    --wren-border: #555  body  color red;
    --wren-success: #666;
}
/*)"),
            std::string::npos);
  EXPECT_EQ(theme_var_lines_fold({{"--a", "x;y"}, {"--b", "<z>"}}), "    --a: xy;\n    --b: z;");
}

TEST(ChatPage, MessagesAndSnippets) {
  // Plain JSON keeps the closing tag as it is. The snippets below write "<\/" instead, which a
  // script reads as the same text but which cannot end the surrounding script element.
  EXPECT_EQ(message_to_json(options().messages[1]).dump(json::Style::Compact, true),
            R"({"bodyHtml":"<p></script></p>","canInsert":true,"id":"s\"1","role":"assistant"})");
  EXPECT_EQ(
      build_chat_set_messages_js(options().messages, false),
      R"(if (window.wrenSetMessages) { window.wrenSetMessages([{"bodyHtml":"<p>hi<\/p>","canInsert":false,"id":"u1",)"
      R"("role":"user"},{"bodyHtml":"<p><\/script><\/p>","canInsert":true,"id":"s\"1","role":"assistant"}], false); })");
  EXPECT_EQ(build_chat_update_message_js(message("m", chat_history::Role::Assistant, "", false)),
            R"(if (window.wrenUpdateMessage) { window.wrenUpdateMessage({"bodyHtml":"","canInsert":false,"id":"m",)"
            R"("role":"assistant"}); })");
}

TEST(ChatPage, Configuration) {
  const auto page = build_chat_html(options());
  const std::string open = "window.__wrenChatConfig = ";
  const auto start = page.find(open) + open.size();
  // The configuration runs up to the first ";</script>". Cutting there works only because closing
  // tags inside message bodies are escaped; an unescaped one could end it early.
  const auto config = page.substr(start, page.find(";</script>", start) - start);
  // The same JSON also replaces the {{CONFIG_JSON}} placeholder in the bridge script, so both
  // copies must be identical.
  EXPECT_NE(page.find("<script>bridge(" + config + ")</script>"), std::string::npos)
      << "the configuration step comes after the bridge step";
  EXPECT_EQ(config,
            R"({"assetBase":"A/","messages":[{"bodyHtml":"<p>hi<\/p>","canInsert":false,"id":"u1","role":"user"},)"
            R"({"bodyHtml":"<p><\/script><\/p>","canInsert":true,"id":"s\"1","role":"assistant"}],)"
            R"("showTypingIndicator":true})");
}

}  // namespace
}  // namespace wren::chat_shell

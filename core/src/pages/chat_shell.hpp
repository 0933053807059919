// The AI assistant conversation page and the snippets that replace or patch its transcript.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chat_history.hpp"
#include "json/value.hpp"
#include "theme.hpp"

namespace wren::chat_shell {

struct ChatRenderMessage {
  std::string id;  // sent back by the page to name the message an action applies to
  chat_history::Role role = chat_history::Role::User;
  std::string body_html;  // sanitised; empty while a reply streams
  bool can_insert = false;
};

struct ChatRenderOptions {
  std::vector<ChatRenderMessage> messages;
  theme::ThemeTokens theme;
  std::string asset_base_url;
  std::string bridge_script;
  bool show_typing_indicator = false;
};

std::string build_chat_html(const ChatRenderOptions& options);
std::string build_chat_set_messages_js(const std::vector<ChatRenderMessage>& messages, bool show_typing_indicator);
std::string build_chat_update_message_js(const ChatRenderMessage& message);
json::Value message_to_json(const ChatRenderMessage& message);

// Keeps ASCII letters, digits, space and "#.,()%-" only, so a theme value cannot leave its
// declaration.
std::string sanitize_css_value(std::string_view value);
// "    property: value;" lines joined by line feeds, each value sanitised.
std::string theme_var_lines_fold(const std::vector<std::pair<std::string, std::string>>& properties);
// Black or white, whichever reads better on the accent; white when the accent does not read.
std::string accent_on_colour(std::string_view accent);

}  // namespace wren::chat_shell

/*
 * Builds the chat page and the script calls that later change its messages. The page is a template
 * whose placeholders are filled with theme colours, styles, scripts and a JSON configuration.
 * Messages take the same JSON form in the page and in the calls, through message_to_json, and pass
 * through script_safe before they are placed in script. Theme values are filtered character by
 * character on their way into the style block.
 */
#include "pages/chat_shell.hpp"

#include <cmath>
#include <optional>

#include "pages/page_assets.hpp"
#include "pages/page_text.hpp"

namespace wren::chat_shell {
namespace {

// Leaves out semicolons, braces, quotes, colons, slashes and angle brackets, so a filtered value
// cannot end its declaration or open a tag.
bool is_css_value_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("#.,()%- ").find(c) != std::string_view::npos;
}

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Undoes the sRGB curve for a channel of 0 to 255, as the WCAG luminance formula needs. Values up
// to 10 fall on the straight part near black.
double linear_channel(int byte) {
  const double c = byte / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

json::Value config_json(const ChatRenderOptions& options) {
  json::Value::Array messages;
  messages.reserve(options.messages.size());
  for (const auto& message : options.messages) messages.push_back(message_to_json(message));
  json::Value config;
  config.set("assetBase", options.asset_base_url);
  config.set("messages", std::move(messages));
  config.set("showTypingIndicator", options.show_typing_indicator);
  return config;
}

// Theme values go in raw because the fold filters them. The colour for text on the accent is
// computed from the accent.
std::string theme_block(const theme::ThemeTokens& theme) {
  return theme_var_lines_fold({
      {"--wren-text-primary", theme.text_primary},
      {"--wren-text-secondary", theme.text_secondary},
      {"--wren-text-muted", theme.text_muted},
      {"--wren-accent", theme.accent},
      {"--wren-accent-on", accent_on_colour(theme.accent)},
      {"--wren-bg-primary", theme.bg_primary},
      {"--wren-bg-secondary", theme.bg_secondary},
      {"--wren-bg-tertiary", theme.bg_tertiary},
      {"--wren-border", theme.border},
      {"--wren-success", theme.success},
  });
}

}  // namespace

// Drops characters instead of rejecting the value: "rgb(0, 0, 0)" passes whole, while "red;}"
// becomes "red".
std::string sanitize_css_value(std::string_view value) {
  std::string out;
  for (const char c : value) {
    if (is_css_value_char(c)) out += c;
  }
  return out;
}

// Only the value is filtered; the property name is written as given. There is no line break after
// the last line, and an empty list gives an empty string.
std::string theme_var_lines_fold(const std::vector<std::pair<std::string, std::string>>& properties) {
  std::string out;
  for (const auto& [property, value] : properties) {
    if (!out.empty()) out += '\n';
    out += "    " + property + ": " + sanitize_css_value(value) + ";";
  }
  return out;
}

// Picks black or white, whichever contrasts more with the accent; a tie gives black. For #808080
// the luminance is about 0.216, so black scores about 5.3 against 3.9 for white and wins. Input
// that is not a hex colour gives white.
std::string accent_on_colour(std::string_view accent) {
  if (accent.starts_with('#')) accent.remove_prefix(1);
  std::string hex;
  if (accent.size() == 3 || accent.size() == 4) {
    // Short forms double each digit, so f80 becomes ff8800. A fourth digit, like the last two of
    // eight, is alpha and is ignored.
    for (std::size_t i = 0; i < 3; ++i) hex += std::string(2, accent[i]);
  } else if (accent.size() == 6 || accent.size() == 8) {
    hex = accent.substr(0, 6);
  } else {
    return "#ffffff";
  }
  int channel[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const auto high = hex_digit(hex[2 * i]);
    const auto low = hex_digit(hex[2 * i + 1]);
    if (!high || !low) return "#ffffff";
    channel[i] = *high * 16 + *low;
  }
  const double luminance =
      0.2126 * linear_channel(channel[0]) + 0.7152 * linear_channel(channel[1]) + 0.0722 * linear_channel(channel[2]);
  const double against_black = (luminance + 0.05) / 0.05;
  const double against_white = 1.05 / (luminance + 0.05);
  return against_black < against_white ? "#ffffff" : "#000000";
}

json::Value message_to_json(const ChatRenderMessage& message) {
  json::Value out;
  out.set("bodyHtml", message.body_html);
  out.set("canInsert", message.can_insert);
  out.set("id", message.id);
  // System messages render as assistant bubbles.
  out.set("role", message.role == chat_history::Role::User ? "user" : "assistant");
  return out;
}

// The configuration goes in last, so message text that happens to look like another placeholder is
// not replaced by a later step.
std::string build_chat_html(const ChatRenderOptions& options) {
  std::string page(pages::assets::chat_html);
  pages::substitute(page, "{{THEME_VARS}}", theme_block(options.theme));
  pages::substitute(page, "{{CHAT_CSS}}", pages::assets::chat_css);
  pages::substitute(page, "{{BRIDGE_SCRIPT}}", options.bridge_script);
  pages::substitute(page, "{{CHAT_JS}}", pages::assets::chat_js);
  pages::substitute(page, "{{CONFIG_JSON}}", pages::script_safe(pages::sorted_json(config_json(options))));
  return page;
}

// The arguments are JavaScript source, so the list is passed as a JSON literal and the flag as a
// bare true or false. No messages give an empty array.
std::string build_chat_set_messages_js(const std::vector<ChatRenderMessage>& messages, bool show_typing_indicator) {
  json::Value::Array list;
  list.reserve(messages.size());
  for (const auto& message : messages) list.push_back(message_to_json(message));
  return pages::guarded_call("wrenSetMessages", {pages::script_safe(pages::sorted_json(json::Value(std::move(list)))),
                                                 show_typing_indicator ? "true" : "false"});
}

// Passes one message object, with its id inside; the typing indicator is not part of this call.
std::string build_chat_update_message_js(const ChatRenderMessage& message) {
  return pages::guarded_call("wrenUpdateMessage", {pages::script_safe(pages::sorted_json(message_to_json(message)))});
}

}  // namespace wren::chat_shell

// Theme tokens: the colours and flags of one theme, and their TOML text form.
#pragma once

#include <string>
#include <string_view>

namespace wren::theme {

struct ThemeTokens {
  std::string name;
  bool is_dark = false;
  std::string bg_primary;
  std::string bg_secondary;
  std::string bg_tertiary;
  std::string text_primary;
  std::string text_secondary;
  std::string text_muted;
  std::string accent;
  std::string accent_hover;
  std::string border;
  std::string divider;
  std::string error;
  std::string warning;
  std::string success;
  std::string editor_bg;
  std::string editor_line_highlight;
  std::string editor_cursor;
  std::string editor_selection;
  std::string monaco_theme;

  friend bool operator==(const ThemeTokens&, const ThemeTokens&) = default;
};

// Twenty "key = value" lines in field order; cannot fail.
std::string tokens_to_toml(const ThemeTokens& tokens);
// Every key required; throws toml_form::ReadError with the TOML reader's diagnostic.
ThemeTokens tokens_from_toml(std::string_view text);

}  // namespace wren::theme

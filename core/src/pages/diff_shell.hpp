// The version diff page: two texts side by side in the code editor's read-only diff view.
#pragma once

#include <optional>
#include <string>

#include "json/value.hpp"
#include "theme.hpp"

namespace wren::diff_shell {

struct DiffOptions {
  std::string old_text;  // left side
  std::string new_text;  // right side
  double font_size = 14;
  theme::ThemeTokens theme;
  std::string asset_base_url;
  std::string bridge_script;
};

struct DiffThemeColors {
  bool is_dark = false;
  std::string editor_bg;
  std::string editor_line_highlight;
  std::string editor_cursor;
  std::string editor_selection;
  std::string inserted_line_bg;
  std::string removed_line_bg;
  std::string inserted_text_bg;
  std::string removed_text_bg;

  bool operator==(const DiffThemeColors&) const = default;
};

DiffThemeColors diff_theme_colors(const theme::ThemeTokens& theme);
json::Value colors_to_json(const DiffThemeColors& colors);

std::string build_diff_html(const DiffOptions& options);
std::string build_diff_theme_js(const theme::ThemeTokens& theme);
std::string build_diff_font_size_js(double font_size);
// A side given as none is left as it is in the page (its scroll position and selection too).
std::string build_diff_set_texts_js(const std::optional<std::string>& old_text,
                                    const std::optional<std::string>& new_text);

}  // namespace wren::diff_shell

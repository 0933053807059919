// The merge window's page: three read-only texts over one editable result, driven by snippets.
#pragma once

#include <string>
#include <string_view>

#include "json/value.hpp"
#include "merge3.hpp"
#include "theme.hpp"

namespace wren::merge_shell {

struct MergeOptions {
  merge3::MergeSession session;
  double font_size = 14;
  theme::ThemeTokens theme;
  std::string asset_base_url;
  std::string bridge_script;
};

struct MergeThemeColors {
  bool is_dark = false;
  std::string editor_bg;
  std::string editor_line_highlight;
  std::string editor_cursor;
  std::string editor_selection;
  std::string chrome_bg;
  std::string chrome_text;
  std::string chrome_muted;
  std::string chrome_border;
  std::string accent;
  std::string yours_line_bg;
  std::string disk_line_bg;
  std::string conflict_line_bg;
  std::string same_line_bg;
  // Opaque: they paint the gutter bar beside a hunk, where a wash would vanish.
  std::string yours_marker;
  std::string disk_marker;
  std::string conflict_marker;

  bool operator==(const MergeThemeColors&) const = default;
};

MergeThemeColors merge_theme_colors(const theme::ThemeTokens& theme);

json::Value hunk_to_json(const merge3::MergeHunk& hunk);
json::Value session_to_json(const merge3::MergeSession& session);
json::Value colors_to_json(const MergeThemeColors& colors);

std::string build_merge_html(const MergeOptions& options);
std::string build_merge_theme_js(const theme::ThemeTokens& theme);
// Shows a fresh session, keeping the choices made for hunks whose texts are unchanged.
std::string build_merge_set_session_js(const merge3::MergeSession& session);
std::string build_merge_apply_failed_js(std::string_view message, bool can_refresh);

}  // namespace wren::merge_shell

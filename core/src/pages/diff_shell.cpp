/*
 * Builds the diff page and the snippets that later change its colours, font size or texts. Theme
 * tokens become a DiffThemeColors and then JSON, and the full page and the theme snippet share
 * both steps, so a new colour reaches the two alike. Each snippet tests for its function on window
 * first, so it does nothing in a page that has not defined it yet.
 */
#include "pages/diff_shell.hpp"

#include "pages/page_assets.hpp"
#include "pages/page_text.hpp"
#include "pages/preview.hpp"

namespace wren::diff_shell {

// Changed lines get a faint wash and changed text a stronger one of the same hue: a success colour
// of "#22c55e" gives "#22c55e1a" and "#22c55e66". The editor colours pass through as they are.
DiffThemeColors diff_theme_colors(const theme::ThemeTokens& theme) {
  return DiffThemeColors{
      .is_dark = theme.is_dark,
      .editor_bg = theme.editor_bg,
      .editor_line_highlight = theme.editor_line_highlight,
      .editor_cursor = theme.editor_cursor,
      .editor_selection = theme.editor_selection,
      .inserted_line_bg = pages::wash(theme.success, "1a"),
      .removed_line_bg = pages::wash(theme.error, "1a"),
      .inserted_text_bg = pages::wash(theme.success, "66"),
      .removed_text_bg = pages::wash(theme.error, "66"),
  };
}

json::Value colors_to_json(const DiffThemeColors& colors) {
  json::Value out;
  pages::set_editor_colours(out, colors.is_dark, colors.editor_bg, colors.editor_line_highlight, colors.editor_cursor,
                            colors.editor_selection);
  out.set("insertedLineBg", colors.inserted_line_bg);
  out.set("insertedTextBg", colors.inserted_text_bg);
  out.set("removedLineBg", colors.removed_line_bg);
  out.set("removedTextBg", colors.removed_text_bg);
  return out;
}

std::string build_diff_html(const DiffOptions& options) {
  json::Value config;
  config.set("newText", options.new_text);
  config.set("oldText", options.old_text);
  config.set("theme", colors_to_json(diff_theme_colors(options.theme)));
  return pages::build_code_page({pages::assets::diff_html, "{{DIFF_JS}}", pages::assets::diff_js},
                                options.bridge_script, options.asset_base_url, options.font_size, std::move(config));
}

std::string build_diff_theme_js(const theme::ThemeTokens& theme) {
  return pages::guarded_call("wrenApplyTheme", {pages::sorted_json(colors_to_json(diff_theme_colors(theme)))});
}

std::string build_diff_font_size_js(double font_size) {
  return pages::guarded_call("wrenSetFontSize", {preview::css_number(font_size)});
}

std::string build_diff_set_texts_js(const std::optional<std::string>& old_text,
                                    const std::optional<std::string>& new_text) {
  // A missing side becomes a bare null, while an empty text becomes a quoted empty string, so the
  // page can tell "leave it" from "clear it".
  const auto side = [](const std::optional<std::string>& text) {
    return text ? pages::script_safe(json::Value(*text).dump()) : std::string("null");
  };
  return pages::guarded_call("wrenSetTexts", {side(old_text), side(new_text)});
}

}  // namespace wren::diff_shell

/*
 * Builds the merge window's page and the snippets that recolour it, give it a new session or
 * report a failed apply. The session and the theme each have one conversion to JSON, used for the
 * page's first config and for later snippets, so the page script sees the same shape both times.
 * The JSON keys are the contract with that script, so rename them on both sides together.
 */
#include "pages/merge_shell.hpp"

#include "pages/page_assets.hpp"
#include "pages/page_text.hpp"

namespace wren::merge_shell {
namespace {

// Shared by the four line backgrounds, so that yours, disk, conflict and same differ in hue but
// not in strength.
constexpr std::string_view wash_alpha = "29";

std::string_view kind_name(merge3::MergeHunkKind kind) {
  // There is no default case, so a compiler can warn when a kind is added without a name. A value
  // outside the enumerators falls through to "conflict".
  switch (kind) {
    case merge3::MergeHunkKind::Yours:
      return "yours";
    case merge3::MergeHunkKind::OnDisk:
      return "onDisk";
    case merge3::MergeHunkKind::Same:
      return "same";
    case merge3::MergeHunkKind::Conflict:
      return "conflict";
  }
  return "conflict";
}

}  // namespace

// An accent of "#3366ff" gives "#3366ff29" behind your lines and "#3366ff" for their marker.
// Markers go through opaque_colour, which drops any alpha the theme colour had; the chrome and
// editor colours are passed on untouched.
MergeThemeColors merge_theme_colors(const theme::ThemeTokens& theme) {
  return MergeThemeColors{
      .is_dark = theme.is_dark,
      .editor_bg = theme.editor_bg,
      .editor_line_highlight = theme.editor_line_highlight,
      .editor_cursor = theme.editor_cursor,
      .editor_selection = theme.editor_selection,
      .chrome_bg = theme.bg_secondary,
      .chrome_text = theme.text_primary,
      .chrome_muted = theme.text_muted,
      .chrome_border = theme.border,
      .accent = theme.accent,
      .yours_line_bg = pages::wash(theme.accent, wash_alpha),
      .disk_line_bg = pages::wash(theme.success, wash_alpha),
      .conflict_line_bg = pages::wash(theme.error, wash_alpha),
      .same_line_bg = pages::wash(theme.text_muted, wash_alpha),
      .yours_marker = pages::opaque_colour(theme.accent),
      .disk_marker = pages::opaque_colour(theme.success),
      .conflict_marker = pages::opaque_colour(theme.error),
  };
}

// A hunk is a start and a length in each of the four texts: base, yours, disk and result. The
// numbers are passed on unconverted, so the page has to count in the same units as merge3.
json::Value hunk_to_json(const merge3::MergeHunk& hunk) {
  json::Value out;
  out.set("baseLen", static_cast<int64_t>(hunk.base_len));
  out.set("baseStart", static_cast<int64_t>(hunk.base_start));
  out.set("diskLen", static_cast<int64_t>(hunk.disk_len));
  out.set("diskStart", static_cast<int64_t>(hunk.disk_start));
  out.set("kind", kind_name(hunk.kind));
  out.set("resultLen", static_cast<int64_t>(hunk.result_len));
  out.set("resultStart", static_cast<int64_t>(hunk.result_start));
  out.set("yoursLen", static_cast<int64_t>(hunk.yours_len));
  out.set("yoursStart", static_cast<int64_t>(hunk.yours_start));
  return out;
}

json::Value session_to_json(const merge3::MergeSession& session) {
  json::Value::Array hunks;
  hunks.reserve(session.hunks.size());
  // Hunks keep the order they have in the session.
  for (const auto& hunk : session.hunks) hunks.push_back(hunk_to_json(hunk));
  json::Value out;
  out.set("base", session.base);
  out.set("conflictCount", static_cast<int64_t>(session.conflict_count));
  out.set("diskSha256", session.disk_sha256);
  out.set("hunks", std::move(hunks));
  out.set("initialResult", session.initial_result);
  out.set("onDisk", session.on_disk);
  out.set("yours", session.yours);
  return out;
}

// The order of these calls does not matter, because the JSON is written with sorted keys.
json::Value colors_to_json(const MergeThemeColors& colors) {
  json::Value out;
  out.set("accent", colors.accent);
  out.set("chromeBg", colors.chrome_bg);
  out.set("chromeBorder", colors.chrome_border);
  out.set("chromeMuted", colors.chrome_muted);
  out.set("chromeText", colors.chrome_text);
  out.set("conflictLineBg", colors.conflict_line_bg);
  out.set("conflictMarker", colors.conflict_marker);
  out.set("diskLineBg", colors.disk_line_bg);
  out.set("diskMarker", colors.disk_marker);
  pages::set_editor_colours(out, colors.is_dark, colors.editor_bg, colors.editor_line_highlight, colors.editor_cursor,
                            colors.editor_selection);
  out.set("sameLineBg", colors.same_line_bg);
  out.set("yoursLineBg", colors.yours_line_bg);
  out.set("yoursMarker", colors.yours_marker);
  return out;
}

std::string build_merge_html(const MergeOptions& options) {
  json::Value config;
  config.set("session", session_to_json(options.session));
  config.set("theme", colors_to_json(merge_theme_colors(options.theme)));
  return pages::build_code_page({pages::assets::merge_html, "{{MERGE_JS}}", pages::assets::merge_js},
                                options.bridge_script, options.asset_base_url, options.font_size, std::move(config));
}

std::string build_merge_theme_js(const theme::ThemeTokens& theme) {
  return pages::guarded_call("wrenApplyTheme", {pages::sorted_json(colors_to_json(merge_theme_colors(theme)))});
}

std::string build_merge_set_session_js(const merge3::MergeSession& session) {
  // The session holds whole file texts, so the finished JSON goes through script_safe: a
  // "</script>" in a note becomes "<\/script>", which JavaScript reads back as the same text.
  return pages::guarded_call("wrenSetSession",
                             {pages::script_safe(pages::sorted_json(session_to_json(session))), "true"});
}

std::string build_merge_apply_failed_js(std::string_view message, bool can_refresh) {
  // Dumping the message as JSON quotes it, so quotes and line breaks in an error text stay inside
  // the string literal. The flag goes in as a bare JavaScript boolean.
  return pages::guarded_call("wrenApplyFailed",
                             {pages::script_safe(json::Value(message).dump()), can_refresh ? "true" : "false"});
}

}  // namespace wren::merge_shell

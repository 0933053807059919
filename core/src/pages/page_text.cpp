/*
 * Fills the page templates and writes the JavaScript calls that drive a loaded page.
 * build_code_page joins the shared and page-specific scripts, completes the config and substitutes
 * each part into the template. The snippet builders use the same JSON and escaping helpers, so
 * text is encoded alike in both.
 */
#include "pages/page_text.hpp"

#include <fmt/format.h>

#include "hex_colour.hpp"
#include "pages/page_assets.hpp"
#include "pages/preview.hpp"

namespace wren::pages {

void substitute(std::string& page, std::string_view placeholder, std::string_view text) {
  std::string out;
  std::size_t from = 0;
  // The search resumes after the placeholder in the old page, so inserted text is not rescanned.
  // The placeholder must not be empty, or the position would never advance.
  for (std::size_t at = page.find(placeholder); at != std::string::npos; at = page.find(placeholder, from)) {
    if (out.empty()) out.reserve(page.size() + text.size());
    out.append(page, from, at - from);
    out += text;
    from = at + placeholder.size();
  }
  // Still zero means nothing matched, and the page stays as it was.
  if (from == 0) return;
  out.append(page, from);
  page = std::move(out);
}

std::string sorted_json(const json::Value& value) { return value.dump(json::Style::Compact, true); }

std::string script_safe(std::string json) {
  // In JSON a "<" can only stand inside a string, where both replacements are plain escapes, so
  // the parsed value is unchanged.
  substitute(json, "<!--", "\\u003c!--");
  substitute(json, "</", "<\\/");
  return json;
}

std::string build_code_page(const CodePage& page, std::string_view bridge_script, std::string_view asset_base_url,
                            double font_size, json::Value config) {
  config.set("assetBase", std::string(asset_base_url));
  config.set("fontSize", preview::css_number(font_size));
  std::string script(assets::code_page_js);
  script += '\n';
  script += page.script;

  std::string html(page.html);
  substitute(html, "{{BRIDGE_SCRIPT}}", bridge_script);
  substitute(html, page.script_placeholder, script);
  substitute(html, "{{ASSET_BASE}}", asset_base_url);
  // The config goes in last because it holds the user's text: a note containing "{{ASSET_BASE}}"
  // must keep it. The asset base follows the scripts so that it is filled in there too.
  substitute(html, "{{CONFIG_JSON}}", script_safe(sorted_json(config)));
  return html;
}

std::string guarded_call(std::string_view function, std::initializer_list<std::string_view> arguments) {
  // Doubled braces are fmt's escape for single ones. Arguments are pasted in as JavaScript source,
  // so callers must quote text beforehand.
  std::string call = fmt::format("if (window.{0}) {{ window.{0}(", function);
  bool first = true;
  for (const auto argument : arguments) {
    if (!first) call += ", ";
    call += argument;
    first = false;
  }
  call += "); }";
  return call;
}

std::string opaque_colour(std::string_view colour) {
  const auto rgba = highlight::parse_hex_colour(colour);
  return fmt::format("#{:02x}{:02x}{:02x}", rgba.r, rgba.g, rgba.b);
}

std::string wash(std::string_view colour, std::string_view alpha) { return opaque_colour(colour) + std::string(alpha); }

void set_editor_colours(json::Value& object, bool is_dark, std::string_view background, std::string_view line_highlight,
                        std::string_view cursor, std::string_view selection) {
  object.set("editorBg", background);
  object.set("editorCursor", cursor);
  object.set("editorLineHighlight", line_highlight);
  object.set("editorSelection", selection);
  object.set("isDark", is_dark);
}

}  // namespace wren::pages

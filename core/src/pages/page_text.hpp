// What every page builder shares: placeholder substitution, JSON that is safe inside an inline
// script, guarded driving calls and colours derived from a theme.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace wren::pages {

// Replaces every occurrence of `placeholder` in `page` by `text`; text inserted here is never
// scanned again by this step.
void substitute(std::string& page, std::string_view placeholder, std::string_view text);

// Compact JSON with object keys in ascending byte order at every level.
std::string sorted_json(const json::Value& value);

// JSON that cannot end or reopen the inline script holding it: "</" becomes "<\/" and "<!--"
// becomes "\u003c!--" (a comment opener followed later by "<script>" would keep the script open).
std::string script_safe(std::string json);

// The editor, merge and diff pages: one Monaco template each, filled the same way. The config
// gets the asset base and font size every code page reads; the page's own script follows the start
// the three share and goes where `script_placeholder` stands.
struct CodePage {
  std::string_view html;
  std::string_view script_placeholder;
  std::string_view script;
};
std::string build_code_page(const CodePage& page, std::string_view bridge_script, std::string_view asset_base_url,
                            double font_size, json::Value config);

// "if (window.F) { window.F(a, b); }"
std::string guarded_call(std::string_view function, std::initializer_list<std::string_view> arguments);

// "#rrggbb" from a theme colour read leniently (unreadable colours are grey); alpha dropped.
std::string opaque_colour(std::string_view colour);
// The opaque colour followed by a fixed two-digit alpha.
std::string wash(std::string_view colour, std::string_view alpha);

// The code editor's four theme colours and the dark flag, as every code-editor page names them.
void set_editor_colours(json::Value& object, bool is_dark, std::string_view background, std::string_view line_highlight,
                        std::string_view cursor, std::string_view selection);

}  // namespace wren::pages

#include "pages/editor_shell.hpp"

#include "pages/page_assets.hpp"
#include "pages/page_text.hpp"
#include "pages/preview.hpp"

namespace wren::editor_shell {

std::string build_editor_html(const EditorOptions& options) {
  json::Value theme;
  pages::set_editor_colours(theme, options.theme.is_dark, options.theme.editor_bg, options.theme.editor_line_highlight,
                            options.theme.editor_cursor, options.theme.editor_selection);
  json::Value config;
  config.set("assetBase", options.asset_base_url);
  config.set("fontSize", preview::css_number(options.font_size));
  config.set("initialText", options.initial_text);
  config.set("theme", std::move(theme));

  std::string page(pages::assets::editor_html);
  pages::substitute(page, "{{BRIDGE_SCRIPT}}", options.bridge_script);
  pages::substitute(page, "{{EDITOR_JS}}", pages::code_page_script(pages::assets::editor_js));
  pages::substitute(page, "{{ASSET_BASE}}", options.asset_base_url);
  pages::substitute(page, "{{CONFIG_JSON}}", pages::script_safe(pages::sorted_json(config)));
  return page;
}

}  // namespace wren::editor_shell

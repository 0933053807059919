/*
 * Builds the editor page by gathering the opening text and the theme colours into a JSON config
 * and handing it to the shared code-page builder, which adds the asset base and font size and
 * fills the template.
 */
#include "pages/editor_shell.hpp"

#include "pages/page_assets.hpp"
#include "pages/page_text.hpp"

namespace wren::editor_shell {

std::string build_editor_html(const EditorOptions& options) {
  json::Value theme;
  pages::set_editor_colours(theme, options.theme.is_dark, options.theme.editor_bg, options.theme.editor_line_highlight,
                            options.theme.editor_cursor, options.theme.editor_selection);
  json::Value config;
  config.set("initialText", options.initial_text);
  config.set("theme", std::move(theme));
  return pages::build_code_page({pages::assets::editor_html, "{{EDITOR_JS}}", pages::assets::editor_js},
                                options.bridge_script, options.asset_base_url, options.font_size, std::move(config));
}

}  // namespace wren::editor_shell

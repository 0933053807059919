// The editor page: the code editor over the open document, with the editor script.
#pragma once

#include <string>

namespace wren::editor_shell {

// CSS colours, written into the page unchanged.
struct EditorThemeColors {
  bool is_dark = false;
  std::string editor_bg;
  std::string editor_line_highlight;
  std::string editor_cursor;
  std::string editor_selection;
};

struct EditorOptions {
  std::string initial_text;
  double font_size = 14;
  EditorThemeColors theme;
  std::string asset_base_url;
  std::string bridge_script;
};

std::string build_editor_html(const EditorOptions& options);

}  // namespace wren::editor_shell

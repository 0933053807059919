/*
 * Holds the table of editable colours and folds it into named groups. Each row carries a pointer
 * to a member of the tokens, so one piece of code can read or set whichever colour a row names.
 * The groups point into the table instead of copying its rows.
 */
#include "settings/theme_fields.hpp"

#include <algorithm>

namespace wren::app {

using Tokens = wrenfold_core::ThemeTokens;

const std::vector<ThemeField>& allThemeFields() {
  // Built on the first call and never changed afterwards, so pointers to its elements stay valid;
  // `themeFieldGroups` hands such pointers out.
  static const std::vector<ThemeField> fields = {
      {"bg_primary", "Backgrounds", "Primary", &Tokens::bgPrimary, false},
      {"bg_secondary", "Backgrounds", "Secondary", &Tokens::bgSecondary, false},
      {"bg_tertiary", "Backgrounds", "Tertiary", &Tokens::bgTertiary, false},
      {"text_primary", "Text", "Primary", &Tokens::textPrimary, false},
      {"text_secondary", "Text", "Secondary", &Tokens::textSecondary, false},
      {"text_muted", "Text", "Muted", &Tokens::textMuted, false},
      {"accent", "Accent", "Accent", &Tokens::accent, false},
      {"accent_hover", "Accent", "Accent Hover", &Tokens::accentHover, false},
      {"border", "Lines", "Border", &Tokens::border, false},
      {"divider", "Lines", "Divider", &Tokens::divider, false},
      {"error", "Status", "Error", &Tokens::error, false},
      {"warning", "Status", "Warning", &Tokens::warning, false},
      {"success", "Status", "Success", &Tokens::success, false},
      {"editor_bg", "Editor", "Background", &Tokens::editorBg, false},
      {"editor_line_highlight", "Editor", "Line Highlight", &Tokens::editorLineHighlight, true},
      {"editor_cursor", "Editor", "Cursor", &Tokens::editorCursor, false},
      {"editor_selection", "Editor", "Selection", &Tokens::editorSelection, true},
  };
  return fields;
}

std::vector<ThemeFieldGroup> themeFieldGroups() {
  std::vector<ThemeFieldGroup> groups;
  for (const ThemeField& field : allThemeFields()) {
    // Compares text, not pointers. The three "Backgrounds" rows share one group, and the first
    // "Text" row finds none and opens the second.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const ThemeFieldGroup& g) { return g.name == field.group; });
    // `insert` may move the vector's storage, so the iterator it returns replaces the old one.
    if (group == groups.end()) group = groups.insert(groups.end(), ThemeFieldGroup{field.group, {}});
    group->fields.push_back(&field);
  }
  return groups;
}

}  // namespace wren::app

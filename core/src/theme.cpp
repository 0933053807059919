/*
 * Converts theme tokens to and from TOML by describing the record's fields once and leaving both
 * directions to the toml_form templates.
 */
#include "theme.hpp"

#include "toml_form.hpp"

// A field of ThemeTokens must be listed here to be written or read. The strings are the keys in
// users' theme files and in the built-in texts, so renaming one makes existing files fail with a
// missing field.
WREN_JSON_RECORD(wren::theme::ThemeTokens, "ThemeTokens", field("name", &T::name),
                 field("is_dark", &T::is_dark), field("bg_primary", &T::bg_primary),
                 field("bg_secondary", &T::bg_secondary), field("bg_tertiary", &T::bg_tertiary),
                 field("text_primary", &T::text_primary), field("text_secondary", &T::text_secondary),
                 field("text_muted", &T::text_muted), field("accent", &T::accent),
                 field("accent_hover", &T::accent_hover), field("border", &T::border),
                 field("divider", &T::divider), field("error", &T::error),
                 field("warning", &T::warning), field("success", &T::success),
                 field("editor_bg", &T::editor_bg),
                 field("editor_line_highlight", &T::editor_line_highlight),
                 field("editor_cursor", &T::editor_cursor),
                 field("editor_selection", &T::editor_selection),
                 field("monaco_theme", &T::monaco_theme));

namespace wren::theme {

std::string tokens_to_toml(const ThemeTokens& tokens) { return toml_form::encode(tokens); }

ThemeTokens tokens_from_toml(std::string_view text) { return toml_form::decode<ThemeTokens>(text); }

}  // namespace wren::theme

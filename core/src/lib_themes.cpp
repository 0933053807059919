// The facade's theme operations: each forwards to the theme engine with the themes folder.
#include <filesystem>

#include "lib.hpp"
#include "preferences/store.hpp"

namespace wren {
namespace {

// Listing, resolving, saving, deleting and the existence check share this folder, so a theme saved
// through one is looked for in the same place by the others. The path is only composed; no folder
// is created here.
std::string themes_folder(const AppState& app) {
  return (std::filesystem::path(app.data_dir) / "themes").string();
}

}  // namespace

std::vector<theme::ThemeListing> WrenCore::list_themes() const {
  return theme::ThemeEngine::list_themes(themes_folder(*app_));
}

theme::ThemeTokens WrenCore::resolve_theme(const std::string& name, bool system_is_dark) const {
  return theme::ThemeEngine::resolve_named(name, system_is_dark, themes_folder(*app_));
}

// Takes the theme as a value, so neither the themes folder nor the system's dark setting is
// passed, unlike in resolve_theme.
theme::ThemeTokens WrenCore::get_theme_tokens(const preferences::AppTheme& theme) const {
  return theme::ThemeEngine::resolve(theme);
}

// Loads the preferences at each call and keeps no tokens here, then resolves the selection the
// same way as get_theme_tokens.
theme::ThemeTokens WrenCore::get_current_theme_tokens() const {
  return theme::ThemeEngine::resolve(
      preferences::load_preferences(app_->preferences.path).selected_theme);
}

// Gets no themes folder, unlike list_themes.
std::vector<std::string> WrenCore::get_available_themes() const {
  return theme::ThemeEngine::available_themes();
}

std::string WrenCore::save_user_theme(const theme::ThemeTokens& tokens) const {
  return theme::ThemeEngine::save_user_theme(themes_folder(*app_), tokens);
}

void WrenCore::delete_user_theme(const std::string& name) const {
  theme::ThemeEngine::delete_user_theme(themes_folder(*app_), name);
}

bool WrenCore::user_theme_exists(const std::string& name) const {
  return theme::ThemeEngine::user_theme_exists(themes_folder(*app_), name);
}

}  // namespace wren

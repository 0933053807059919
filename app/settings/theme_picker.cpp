/*
 * Builds the theme picker's rows from the core's listings and finds the row that matches a
 * selection.
 */
#include "settings/theme_picker.hpp"

namespace wren::app {

namespace core = wrenfold_core;

namespace {

core::AppTheme builtInChoice(const std::string& name) {
  // These alternatives compare unequal to a named theme called "Light" or "Dark", which keeps a
  // user theme of that name a separate choice.
  if (name == "Light") return core::AppTheme{core::AppTheme::Light{}};
  if (name == "Dark") return core::AppTheme{core::AppTheme::Dark{}};
  return core::AppTheme{core::AppTheme::Named{name}};
}

}  // namespace

std::vector<ThemeChoice> themeChoices(const std::vector<core::ThemeListing>& themes) {
  std::vector<ThemeChoice> choices{{"System", core::AppTheme{core::AppTheme::System{}}}};
  for (const auto& listing : themes) {
    if (listing.isBuiltin) choices.push_back({listing.name, builtInChoice(listing.name)});
  }
  // Listings Dusk (user), Light (built-in), Fern (user) give System, Light, Dusk with the divider,
  // then Fern.
  bool first = true;
  for (const auto& listing : themes) {
    if (listing.isBuiltin) continue;
    choices.push_back({listing.name, core::AppTheme{core::AppTheme::Named{listing.name}}, first});
    first = false;
  }
  return choices;
}

std::optional<size_t> themeChoiceIndex(const std::vector<ThemeChoice>& choices, const core::AppTheme& selected) {
  for (size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].theme == selected) return i;
  }
  return std::nullopt;
}

}  // namespace wren::app

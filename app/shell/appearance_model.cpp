/*
 * Stores the appearance and announces real changes only. Each setter goes through `assign`, which
 * compares before it writes, so setting an equal value is silent and a write that triggers another
 * refresh settles once the values agree.
 */
#include "shell/appearance_model.hpp"

namespace wren::app {

namespace core = wrenfold_core;

core::ThemeTokens AppearanceModel::builtInLightTokens() {
  // Designated initialisers have to follow the order in which the struct declares its members.
  return core::ThemeTokens{
      .name = "Light",
      .isDark = false,
      .bgPrimary = "#ffffff",
      .bgSecondary = "#f5f5f7",
      .bgTertiary = "#e8e8ed",
      .textPrimary = "#1d1d1f",
      .textSecondary = "#424245",
      .textMuted = "#86868b",
      .accent = "#007aff",
      .accentHover = "#005ecb",
      .border = "#d2d2d7",
      .divider = "#e5e5ea",
      .error = "#ff3b30",
      .warning = "#ff9500",
      .success = "#34c759",
      .editorBg = "#ffffff",
      .editorLineHighlight = "#f0f0f5",
      .editorCursor = "#007aff",
      .editorSelection = "#007aff33",
      .monacoTheme = "vs",
  };
}

// Starts with usable colours, so views can draw before a theme has been resolved.
AppearanceModel::AppearanceModel() : resolvedTheme_(builtInLightTokens()) {}

namespace {

template <typename T>
bool assign(T& field, T value) {
  // With the size at 14.0, setting 14.0 returns false and emits nothing; setting 15.0 stores it
  // and emits once.
  if (field == value) return false;
  field = std::move(value);
  return true;
}

}  // namespace

void AppearanceModel::setFontSize(double size) {
  if (assign(fontSize_, size)) changed.emit();
}

void AppearanceModel::setTheme(core::AppTheme theme) {
  if (assign(theme_, std::move(theme))) changed.emit();
}

void AppearanceModel::setSyntaxTheme(core::SyntaxTheme theme) {
  if (assign(syntaxTheme_, theme)) changed.emit();
}

void AppearanceModel::setAvailableThemes(std::vector<core::ThemeListing> themes) {
  if (assign(availableThemes_, std::move(themes))) changed.emit();
}

void AppearanceModel::setResolvedTheme(core::ThemeTokens tokens) {
  if (assign(resolvedTheme_, std::move(tokens))) changed.emit();
}

ColorSchemePreference preferredColorScheme(const AppearanceModel& appearance) {
  // Tested first because the resolved colours are light or dark under "System" too, and asking for
  // either would stop the window following the platform.
  if (appearance.themeIsSystem()) return ColorSchemePreference::followSystem;
  return appearance.resolvedTheme().isDark ? ColorSchemePreference::dark : ColorSchemePreference::light;
}

}  // namespace wren::app

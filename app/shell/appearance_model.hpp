// The app-wide appearance every editor window draws with: editor font size, the selected
// application and syntax themes, the themes on offer and the resolved colours. Others write it;
// views observe `changed`.
#pragma once

#include <sigc++/sigc++.h>

#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class AppearanceModel {
 public:
  AppearanceModel();

  double fontSize() const { return fontSize_; }
  const wrenfold_core::AppTheme& theme() const { return theme_; }
  wrenfold_core::SyntaxTheme syntaxTheme() const { return syntaxTheme_; }
  const std::vector<wrenfold_core::ThemeListing>& availableThemes() const { return availableThemes_; }
  const wrenfold_core::ThemeTokens& resolvedTheme() const { return resolvedTheme_; }

  void setFontSize(double size);
  void setTheme(wrenfold_core::AppTheme theme);
  void setSyntaxTheme(wrenfold_core::SyntaxTheme theme);
  void setAvailableThemes(std::vector<wrenfold_core::ThemeListing> themes);
  void setResolvedTheme(wrenfold_core::ThemeTokens tokens);

  bool themeIsSystem() const { return std::holds_alternative<wrenfold_core::AppTheme::System>(theme_.value); }

  // After every write that changed a field.
  sigc::signal<void()> changed;

  // The colours of the first frame, before any preferences are read.
  static wrenfold_core::ThemeTokens builtInLightTokens();

 private:
  double fontSize_ = 14.0;
  wrenfold_core::AppTheme theme_{wrenfold_core::AppTheme::System{}};
  wrenfold_core::SyntaxTheme syntaxTheme_ = wrenfold_core::SyntaxTheme::default_;
  std::vector<wrenfold_core::ThemeListing> availableThemes_;
  wrenfold_core::ThemeTokens resolvedTheme_;
};

// The colour scheme a window asks of the platform: the system's for the theme "System", otherwise
// the resolved theme's own light or dark.
enum class ColorSchemePreference { followSystem, light, dark };
ColorSchemePreference preferredColorScheme(const AppearanceModel& appearance);

}  // namespace wren::app

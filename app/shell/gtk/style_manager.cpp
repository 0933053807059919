#include "shell/gtk/style_manager.hpp"

#include <adwaita.h>

namespace wren::app {

StyleManager::StyleManager() : manager_(adw_style_manager_get_default()) {
  adw_style_manager_set_color_scheme(manager_, ADW_COLOR_SCHEME_DEFAULT);
  systemIsDark_ = adw_style_manager_get_dark(manager_);
  handler_ = g_signal_connect(manager_, "notify::dark", G_CALLBACK(onDarkChanged), this);
}

StyleManager::~StyleManager() { g_signal_handler_disconnect(manager_, handler_); }

void StyleManager::setPreference(ColorSchemePreference preference) {
  if (preference == preference_) return;
  preference_ = preference;
  switch (preference) {
    case ColorSchemePreference::followSystem: {
      adw_style_manager_set_color_scheme(manager_, ADW_COLOR_SCHEME_DEFAULT);
      // The system may have changed while a scheme was forced, without a notice.
      const bool dark = adw_style_manager_get_dark(manager_);
      if (dark != systemIsDark_) {
        systemIsDark_ = dark;
        systemAppearanceChanged.emit(dark);
      }
      break;
    }
    case ColorSchemePreference::light:
      adw_style_manager_set_color_scheme(manager_, ADW_COLOR_SCHEME_FORCE_LIGHT);
      break;
    case ColorSchemePreference::dark:
      adw_style_manager_set_color_scheme(manager_, ADW_COLOR_SCHEME_FORCE_DARK);
      break;
  }
}

bool StyleManager::isDark() const { return adw_style_manager_get_dark(manager_); }

// While a scheme is forced, "dark" says nothing about the system, whose choice is read again
// once the app follows it.
void StyleManager::onDarkChanged(AdwStyleManager* manager, void*, void* data) {
  auto* self = static_cast<StyleManager*>(data);
  const bool dark = adw_style_manager_get_dark(manager);
  if (self->preference_ != ColorSchemePreference::followSystem || dark == self->systemIsDark_) return;
  self->systemIsDark_ = dark;
  self->systemAppearanceChanged.emit(dark);
}

}  // namespace wren::app

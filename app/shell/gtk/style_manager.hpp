// The platform's light and dark appearance (AdwStyleManager): the app asks for a colour scheme
// and hears when the system's own choice changes.
#pragma once

#include <sigc++/sigc++.h>

#include "shell/appearance_model.hpp"

typedef struct _AdwStyleManager AdwStyleManager;

namespace wren::app {

class StyleManager {
 public:
  // Needs libadwaita initialised.
  StyleManager();
  ~StyleManager();
  StyleManager(const StyleManager&) = delete;
  StyleManager& operator=(const StyleManager&) = delete;

  void setPreference(ColorSchemePreference preference);
  // The system's choice, as last seen while the app followed it.
  bool systemIsDark() const { return systemIsDark_; }
  // Whether the windows are drawn dark now.
  bool isDark() const;

  sigc::signal<void(bool isDark)> systemAppearanceChanged;

 private:
  static void onDarkChanged(AdwStyleManager*, void*, void* self);

  AdwStyleManager* manager_;
  ColorSchemePreference preference_ = ColorSchemePreference::followSystem;
  bool systemIsDark_ = false;
  unsigned long handler_ = 0;
};

}  // namespace wren::app

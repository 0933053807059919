// Keeps the platform's colour scheme and the app model in step: the scheme the selected theme
// asks for goes to the style manager, the system's light or dark choice comes back.
#pragma once

#include "shell/app_model.hpp"
#include "shell/gtk/style_manager.hpp"

namespace wren::app {

class AppearanceBinding {
 public:
  AppearanceBinding(AppModel& app, StyleManager& styleManager);
  ~AppearanceBinding();
  AppearanceBinding(const AppearanceBinding&) = delete;
  AppearanceBinding& operator=(const AppearanceBinding&) = delete;

 private:
  sigc::connection toPlatform_, fromPlatform_;
};

}  // namespace wren::app

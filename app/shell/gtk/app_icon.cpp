/*
 * Registers the compiled-in icons once per process, then adds their path to the default display's
 * icon theme and makes the app's icon the windows' default.
 */
#include "shell/gtk/app_icon.hpp"

#include <gtkmm.h>

#include <algorithm>

#include "support/logger.hpp"

// Made by glib-compile-resources from shell/icons (see app/CMakeLists.txt).
extern "C" void wren_app_icons_register_resource(void);

namespace wren::app {

void installAppIcon() {
  static bool registered = false;
  if (!registered) {
    wren_app_icons_register_resource();
    registered = true;
  }
  auto display = Gdk::Display::get_default();
  // The registration above still counts, so a later call with a display only has the theme left to
  // do.
  if (!display) return;
  auto theme = Gtk::IconTheme::get_for_display(display);
  constexpr const char* path = "/com/wrenfold/app/icons";
  const auto paths = theme->get_resource_path();
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) theme->add_resource_path(path);
  Gtk::Window::set_default_icon_name(kAppId);
}

}  // namespace wren::app

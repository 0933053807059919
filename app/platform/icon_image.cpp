/*
 * Creates the image empty, then sets its icon by name.
 */
#include "platform/icon_image.hpp"

namespace wren::app {

Gtk::Image* iconImage(const char* name) {
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(name);
  return image;
}

}  // namespace wren::app

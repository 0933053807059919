// An image of a named icon from the icon theme. Gtk::Image's constructor from a text reads it as a
// file path and shows the broken-image icon for a name: every named image is made here instead.
#pragma once

#include <gtkmm/image.h>

namespace wren::app {

// A managed image of the theme's icon `name` ("dialog-warning-symbolic").
Gtk::Image* iconImage(const char* name);

}  // namespace wren::app

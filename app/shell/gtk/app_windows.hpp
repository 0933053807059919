// The application's two windows beside the editor windows: About and Keyboard Shortcuts, each
// transient for the window in front (or none).
#pragma once

#include <gtkmm.h>

namespace wren::app {

// The shown window (owned by GTK; it destroys itself when closed).
GtkWidget* showAboutWindow(Gtk::Application& application);
GtkWidget* showShortcutsWindow(Gtk::Application& application);

}  // namespace wren::app

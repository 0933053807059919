// The application's two windows beside the editor windows: About and Keyboard Shortcuts, each
// transient for and modal to the window in front (or none), closed by Escape and Ctrl+W.
#pragma once

#include <gtkmm.h>

namespace wren::app {

inline constexpr const char* kAboutWindowName = "rt.about";

// The shown window (owned by GTK; it destroys itself when closed). About is only ever one.
GtkWidget* showAboutWindow(Gtk::Application& application);
GtkWidget* showShortcutsWindow(Gtk::Application& application);

}  // namespace wren::app

/*
 * Deletes a heap-allocated window after any hide, from an idle callback because the window is
 * still emitting its hide signal.
 */
#include "shell/gtk/window_lifetime.hpp"

#include <utility>

namespace wren::app {

void deleteWhenClosed(Gtk::Window* window, std::function<void()> deleted) {
  window->set_hide_on_close(true);
  window->signal_hide().connect([window, deleted = std::move(deleted)] {
    Glib::signal_idle().connect_once([window, deleted] {
      delete window;
      if (deleted) deleted();
    });
  });
}

}  // namespace wren::app

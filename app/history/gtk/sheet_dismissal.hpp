// Ends a sheet once: it hides and its owner hears of it, however many ways it was closed.
#pragma once

#include <gtkmm/window.h>

#include <functional>

namespace wren::app {

inline void dismissOnce(Gtk::Window& sheet, std::function<void()>& closed) {
  if (!closed) return;
  // The owner drops the sheet in answer, so the callback leaves its member first.
  auto owner = std::move(closed);
  closed = nullptr;
  sheet.hide();
  owner();
}

}  // namespace wren::app

// How an app window ends: a close hides it rather than destroying the toolkit's window under its
// C++ object, and the object is deleted once the hide is over (on the next idle), taking the
// window's document session with it.
#pragma once

#include <gtkmm.h>

#include <functional>

namespace wren::app {

// `deleted` runs right after the window is deleted.
void deleteWhenClosed(Gtk::Window* window, std::function<void()> deleted = nullptr);

}  // namespace wren::app

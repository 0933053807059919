// GUI tests: GTK started once per process, and waits that poll the main loop until a condition
// holds or a deadline passes (never a fixed sleep).
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <chrono>
#include <functional>

#include "platform/gtk_renderer_choice.hpp"

namespace wren::app::testing {

inline void startGtk() {
  static const bool started = [] {
    gtk_init();
    // The renderer the app itself picks once the display is open, so windows draw as they do there.
    preferCairoOnSoftwareGl();
    // What Gtk::Application does for the app: gtkmm's wrappers for the widgets we hand it.
    Gtk::init_gtkmm_internals();
    return true;
  }();
  (void)started;
}

// For waits that start a web process and load its page: with every core busy, that alone has
// taken longer than spinUntil's default limit. Only a failing test waits this long.
inline constexpr std::chrono::seconds kWebPageLimit{120};

// Long enough for a window and its pages to come up while a full test run loads every core
// (20 s was not, at the start of a run); only a failing test waits it out.
inline bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(2000);
  }
  return true;
}

// Keeps the loop turning for `span`, for checks that something does not happen.
inline void spinFor(std::chrono::milliseconds span) {
  spinUntil([] { return false; }, span);
}

}  // namespace wren::app::testing

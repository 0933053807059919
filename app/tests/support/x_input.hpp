// GUI tests: real X input through the display's XTest extension (xdotool), sent while the main
// loop keeps turning so the window handles each event as it arrives.
#pragma once

#include <X11/extensions/XTest.h>
#include <gdk/x11/gdkx.h>
#include <gio/gio.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "gtk_support.hpp"

namespace wren::app::testing {

// Runs xdotool with `args`; answers whether it ran to a zero exit status.
inline bool xdotool(std::vector<std::string> args) {
  std::vector<const char*> argv{"xdotool"};
  for (const auto& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_NONE, &error);
  if (!process) {
    g_clear_error(&error);
    return false;
  }
  bool done = false;
  g_subprocess_wait_async(
      process, nullptr, [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, &done);
  spinUntil([&] { return done; });
  const bool ok = done && g_subprocess_get_successful(process);
  g_object_unref(process);
  return ok;
}

inline std::string xWindowId(Gtk::Window& window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
  return std::to_string(gdk_x11_surface_get_xid(surface));
}

// Gives the window the X input focus and clicks the middle of `widget`, as a user starting to type.
inline bool focusAndClick(Gtk::Window& window, Gtk::Widget& widget) {
  graphene_point_t middle{static_cast<float>(widget.get_width()) / 2, static_cast<float>(widget.get_height()) / 2};
  graphene_point_t inWindow{};
  if (!gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(window.gobj()), &middle, &inWindow)) return false;
  const std::string id = xWindowId(window);
  return xdotool({"windowfocus", "--sync", id}) &&
         xdotool({"mousemove", "--window", id, "--sync", std::to_string(static_cast<int>(inWindow.x)),
                  std::to_string(static_cast<int>(inWindow.y)), "click", "1"});
}

// Presses and releases one key through the display's XTest extension, with Control held when
// asked: no process starts in front of it, so the moment is the key's own.
inline bool xtestKey(const std::string& keysym, bool control = false) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
  const KeyCode ctrl = XKeysymToKeycode(display, XStringToKeysym("Control_L"));
  if (code == 0 || ctrl == 0) return false;
  if (control) XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (control) XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
  XFlush(display);
  return true;
}

// Presses and releases the key of `keysym` through XTest, giving it a spare key code first
// where the server's keyboard has none (dead keys, say): the toolkit rereads the mapping.
inline bool xtestAnyKey(const std::string& keysym) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  KeySym sym = XStringToKeysym(keysym.c_str());
  if (sym == NoSymbol) return false;
  if (XKeysymToKeycode(display, sym) == 0) {
    int lowest = 0, highest = 0, perCode = 0;
    XDisplayKeycodes(display, &lowest, &highest);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(lowest), highest - lowest + 1, &perCode);
    int spare = 0;
    for (int code = highest; code >= lowest && !spare; --code) {
      bool empty = true;
      for (int i = 0; i < perCode; ++i) empty = empty && map[(code - lowest) * perCode + i] == NoSymbol;
      if (empty) spare = code;
    }
    XFree(map);
    if (!spare) return false;
    XChangeKeyboardMapping(display, spare, 1, &sym, 1);
    XSync(display, False);
    spinFor(std::chrono::milliseconds(300));
  }
  const KeyCode code = XKeysymToKeycode(display, sym);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
  return true;
}

// Types lower-case letters, digits and spaces through XTest, one key every `gap`, the main loop
// turning in between as it does while a user types.
inline bool xtestType(const std::string& text, std::chrono::milliseconds gap) {
  for (const char c : text) {
    const std::string keysym = c == ' ' ? "space" : std::string(1, c);
    if (!xtestKey(keysym)) return false;
    spinFor(gap);
  }
  return true;
}

// Presses `keysym` with the modifier keys held, through XTest.
inline bool chord(const std::string& keysym, std::initializer_list<const char*> modifiers) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
  if (code == 0) return false;
  for (const char* m : modifiers) XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(m)), True, 0);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  for (const char* m : modifiers) XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(m)), False, 0);
  XFlush(display);
  return true;
}

}  // namespace wren::app::testing

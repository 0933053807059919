// A real window manager (metacity) on the test's private X server, for tests of how the app's
// windows sit on a desktop: frames, stacking, dialogs kept over their windows.
#pragma once

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include "gtk_support.hpp"
#include "x11_support.hpp"

namespace wren::app::testing {

class WindowManager {
 public:
  // Started on GTK's display; answers once it manages the screen (or when it failed to start).
  WindowManager() {
    const char* display = gdk_display_get_name(gdk_display_get_default());
    gchar* argv[] = {const_cast<gchar*>("metacity"), const_cast<gchar*>("--sm-disable"), const_cast<gchar*>("--replace"),
                     nullptr};
    gchar** env = g_environ_setenv(g_get_environ(), "DISPLAY", display, TRUE);
    // Its settings stay in memory: no session bus is there to reach dconf.
    env = g_environ_setenv(env, "GSETTINGS_BACKEND", "memory", TRUE);
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, env, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                       nullptr, &pid_, &error)) {
      g_clear_error(&error);
      pid_ = 0;
    }
    g_strfreev(env);
    running_ = pid_ && spinUntil([] {
                 return !xProperty(DefaultRootWindow(xDisplay()), "_NET_SUPPORTING_WM_CHECK").empty();
               });
    // Its compositor comes up a moment later, when it does at all on this server.
    if (running_) spinUntil([] { return gdk_display_is_composited(gdk_display_get_default()); }, std::chrono::seconds(5));
  }
  ~WindowManager() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    g_spawn_close_pid(pid_);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool running() const { return running_; }

 private:
  GPid pid_ = 0;
  bool running_ = false;
};

}  // namespace wren::app::testing

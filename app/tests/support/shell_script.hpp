// Runs a shell script as another program would: its own process, finished before this returns.
#pragma once

#include <glib.h>

#include <string>

namespace wren::app::testing {

// Empty when `script` ran and exited 0, else what went wrong.
inline std::string runShellScript(const std::string& script) {
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr,
                    &status, &error)) {
    std::string message = error ? error->message : "could not start /bin/sh";
    g_clear_error(&error);
    return message;
  }
  return g_spawn_check_wait_status(status, nullptr) ? std::string() : "failed: " + script;
}

}  // namespace wren::app::testing

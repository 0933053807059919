// GObject signal handlers that one C++ object owns, disconnected together when it goes (while
// their instances are still alive: the owner keeps a reference on the widget tree).
#pragma once

#include <glib-object.h>

#include <utility>
#include <vector>

namespace wren::app {

class SignalHandlers {
 public:
  SignalHandlers() = default;
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;
  ~SignalHandlers() { disconnectAll(); }

  void connect(gpointer instance, const char* signal, GCallback callback, gpointer data) {
    handlers_.emplace_back(instance, g_signal_connect(instance, signal, callback, data));
  }
  void disconnectAll() {
    for (auto [instance, id] : handlers_) g_signal_handler_disconnect(instance, id);
    handlers_.clear();
  }

 private:
  std::vector<std::pair<gpointer, gulong>> handlers_;
};

}  // namespace wren::app

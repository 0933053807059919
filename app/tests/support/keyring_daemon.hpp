// The keyring daemon that scripts/keyring-test started for this test process.
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace wren::app::testing {

// The bus itself is asked whether the name has an owner, which does not start the service, so
// polling cannot bring a stopped daemon back. No session bus or a failed call counts as false.
inline bool keyringOnBus() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      nullptr);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return owned;
}

// A failed assertion returns from this helper only, so the calling test runs on unless it checks
// for fatal failures.
inline void stopKeyringDaemon() {
  const char* pid = std::getenv("WREN_KEYRING_DAEMON_PID");
  ASSERT_NE(pid, nullptr) << "run through scripts/keyring-test";
  ASSERT_EQ(::kill(std::atoi(pid), SIGTERM), 0);
  // Up to 500 waits of 20 ms, about 10 s.
  for (int tries = 0; tries < 500 && keyringOnBus(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(keyringOnBus()) << "the daemon did not stop";
}

}  // namespace wren::app::testing

// The front end's secrets (AI key, tokens, recovery codes, the device nonce): strings kept in the
// system keyring under one service name and one account name per purpose. There is no other
// place for them: when the keyring cannot be reached, reads are absent and writes fail.
#pragma once

#include <sigc++/sigc++.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace wren::app {

inline constexpr const char* kKeychainService = "com.wrenfold.app";

// Thrown by a keychain's backend when the keyring itself cannot be used (no keyring, locked,
// refused); an item that is simply not there is no error.
class KeyringUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Keychain {
 public:
  virtual ~Keychain() = default;

  // The secret under `account`, absent when there is none, when it is not UTF-8, when it is a
  // this-device-only item of another machine, or when the keyring cannot be reached.
  std::optional<std::string> get(const std::string& account);
  // Stores `value` under `account`, replacing what was there; an item that exists keeps the
  // scope it was added with. True when the keyring took the write.
  bool set(const std::string& value, const std::string& account, bool thisDeviceOnly);
  // True when no item is left under `account` (removing a missing item succeeds).
  bool remove(const std::string& account);

  // Emitted with the keyring's own sentence the first time it cannot be reached, so the user is
  // told once per process rather than at every read.
  sigc::signal<void(const std::string&)> unavailable;

 protected:
  virtual std::optional<std::string> readItem(const std::string& account) = 0;
  virtual void writeItem(const std::string& value, const std::string& account, bool thisDeviceOnly) = 0;
  virtual void removeItem(const std::string& account) = 0;

 private:
  void report(const KeyringUnavailable& failure);

  bool reported_ = false;
};

// What the process holds until a keyring is connected: every operation fails, so nothing is ever
// kept anywhere else.
class NoKeyring final : public Keychain {
 protected:
  std::optional<std::string> readItem(const std::string&) override { fail(); }
  void writeItem(const std::string&, const std::string&, bool) override { fail(); }
  void removeItem(const std::string&) override { fail(); }

 private:
  [[noreturn]] static void fail() { throw KeyringUnavailable("no keyring is connected"); }
};

}  // namespace wren::app

/*
 * Wraps the backend's item calls so that a KeyringUnavailable ends as an absent value or false,
 * after passing through report, which announces the first failure to the user and logs the rest
 * quietly. Other exceptions pass on to the caller.
 */
#include "support/keychain.hpp"

#include "support/logger.hpp"

namespace wren::app {

std::optional<std::string> Keychain::get(const std::string& account) {
  try {
    return readItem(account);
  } catch (const KeyringUnavailable& failure) {
    report(failure);
    return std::nullopt;
  }
}

bool Keychain::set(const std::string& value, const std::string& account, bool thisDeviceOnly) {
  try {
    writeItem(value, account, thisDeviceOnly);
    return true;
  } catch (const KeyringUnavailable& failure) {
    report(failure);
    return false;
  }
}

bool Keychain::remove(const std::string& account) {
  try {
    removeItem(account);
    return true;
  } catch (const KeyringUnavailable& failure) {
    report(failure);
    return false;
  }
}

void Keychain::report(const KeyringUnavailable& failure) {
  // The failure's sentence names no secret; the value never reaches this point.
  if (reported_) {
    Log::editor.debug(std::string("keyring: ") + failure.what());
    return;
  }
  Log::editor.warning(std::string("keyring: ") + failure.what());
  // Set before the signal goes out, so a handler that tries the keyring again and fails does not
  // emit a second time.
  reported_ = true;
  unavailable.emit(failure.what());
}

}  // namespace wren::app

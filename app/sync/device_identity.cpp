/*
 * Builds this device's identity from two stores: the id and label are in UserDefaults, the nonce
 * in the keychain. A stored id decides the path: with a nonce it is returned as found, without one
 * only the nonce is renewed, and with no id everything is created.
 */
#include "sync/device_identity.hpp"

#include <unistd.h>

#include <fstream>
#include <system_error>

#include "support/logger.hpp"

namespace wren::app {
namespace {

// PRETTY_HOSTNAME of /etc/machine-info, unquoted as the file's shell-like syntax allows.
std::string prettyHostName() {
  std::ifstream file("/etc/machine-info");
  std::string line;
  const std::string key = "PRETTY_HOSTNAME=";
  while (std::getline(file, line)) {
    // Matches only at the start of the line, so a commented-out entry is passed over.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    // A lone quote is both front and back of its value; the length check leaves it as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return "";
}

std::string hostName() {
  char name[256] = {};
  // One byte is held back, so the zero-filled buffer stays terminated even if the name is cut
  // short.
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace

std::string deviceLabelFrom(const std::string& prettyName, const std::string& host) {
  if (!prettyName.empty()) return prettyName;
  if (!host.empty()) return host;
  return "This device";
}

std::string currentDeviceLabel() { return deviceLabelFrom(prettyHostName(), hostName()); }

// Part of the id tells apart devices with the same host name: "Desk" and "3F2504E0" give "Desk
// (3F25)".
std::string defaultDeviceLabel(const std::string& hostLabel, const std::string& id) {
  if (id.size() < 4) return hostLabel;
  return hostLabel + " (" + id.substr(0, 4) + ")";
}

wrenfold_core::DeviceIdentity loadOrCreateDeviceIdentity(wrenfold_core::WrenCoreProtocol& core, UserDefaults& defaults,
                                                         Keychain& keychain, const std::string& nonceAccount,
                                                         const std::string& hostLabel) {
  const auto storedId = defaults.string(kDeviceIdKey);
  const auto storedNonce = keychain.get(nonceAccount);
  if (storedId && !storedId->empty()) {
    // A missing label is derived afresh; when the nonce is present it is not saved, so it follows
    // later changes of the host label.
    const std::string label = defaults.string(kDeviceLabelKey).value_or(defaultDeviceLabel(hostLabel, *storedId));
    if (storedNonce && !storedNonce->empty()) return {*storedId, label, *storedNonce};
    // Restored from another machine, or a keyring that lost the item: the id stays, the nonce is new.
    wrenfold_core::DeviceIdentity identity{*storedId, label, core.newDeviceIdentity(label).instanceNonce};
    // Only the nonce was taken from the identity the core made; its new id is discarded.
    saveDeviceIdentity(identity, defaults, keychain, nonceAccount);
    return identity;
  }
  wrenfold_core::DeviceIdentity fresh = core.newDeviceIdentity(hostLabel);
  // The default label needs the id, which exists only once the core has answered.
  fresh.label = defaultDeviceLabel(hostLabel, fresh.id);
  saveDeviceIdentity(fresh, defaults, keychain, nonceAccount);
  return fresh;
}

void saveDeviceIdentity(const wrenfold_core::DeviceIdentity& identity, UserDefaults& defaults, Keychain& keychain,
                        const std::string& nonceAccount) {
  // A failed settings write is logged and the caller still gets a usable identity for this run. If
  // the id fails, the label is not tried, but the nonce is still stored below.
  try {
    defaults.setString(kDeviceIdKey, identity.id);
    defaults.setString(kDeviceLabelKey, identity.label);
  } catch (const std::system_error& error) {
    Log::editor.error(std::string("folder sync: could not store this device's identity: ") + error.what());
  }
  keychain.set(identity.instanceNonce, nonceAccount, true);
}

}  // namespace wren::app

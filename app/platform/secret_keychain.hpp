// The keychain over the freedesktop Secret Service (libsecret): items of one schema with the
// attributes "service" and "account", in the default collection. This-device-only items also
// carry this machine's id, so a keyring copied to another machine reads them as absent there.
#pragma once

#include <string>

#include "support/keychain.hpp"

namespace wren::app {

class SecretKeychain final : public Keychain {
 public:
  explicit SecretKeychain(std::string machineId = thisMachineId());

  // The systemd/D-Bus machine id, or "" when the machine has none.
  static std::string thisMachineId();

 protected:
  std::optional<std::string> readItem(const std::string& account) override;
  void writeItem(const std::string& value, const std::string& account, bool thisDeviceOnly) override;
  void removeItem(const std::string& account) override;

 private:
  std::string machineId_;
};

}  // namespace wren::app

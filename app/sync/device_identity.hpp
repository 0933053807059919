// This device's identity for history sync through a folder: the id and label live in the user
// defaults (they travel with a backup), the instance nonce in the keyring for this machine only
// (it does not), so an install restored onto another machine is noticed and given a new id.
#pragma once

#include <string>

#include "support/keychain.hpp"
#include "support/user_defaults.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

inline constexpr const char* kDeviceNonceAccount = "wren-device-instance-nonce";
inline constexpr const char* kDeviceIdKey = "wren.device.id";
inline constexpr const char* kDeviceLabelKey = "wren.device.label";

// Never fails; writes back what it had to make afresh. `hostLabel` names this device when no
// label is stored.
wrenfold_core::DeviceIdentity loadOrCreateDeviceIdentity(wrenfold_core::WrenCoreProtocol& core, UserDefaults& defaults,
                                                         Keychain& keychain, const std::string& nonceAccount,
                                                         const std::string& hostLabel);
// Id, label, then the nonce (this device only). Failures are logged, not reported.
void saveDeviceIdentity(const wrenfold_core::DeviceIdentity& identity, UserDefaults& defaults, Keychain& keychain,
                        const std::string& nonceAccount);

// The computer's name as people know it (the pretty host name), else the host name, else
// "This device".
std::string currentDeviceLabel();
std::string deviceLabelFrom(const std::string& prettyName, const std::string& hostName);
// What a device is called until the user names it: the host label and the first four
// characters of its id, so two machines with the same host name are told apart.
std::string defaultDeviceLabel(const std::string& hostLabel, const std::string& id);

}  // namespace wren::app

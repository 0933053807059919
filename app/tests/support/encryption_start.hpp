// One start of the app as the encryption tests see it: its own core (and so its own unlocked
// keys) over the shared data folder, the user defaults, the keyring it is given and the notice
// every window hears when the core forgot its keys.
#pragma once

#include <memory>
#include <string>

#include "encryption/encryption_model.hpp"

namespace wren::app::testing {

template <class Core = wrenfold_core::WrenCore>
struct EncryptionStart {
  EncryptionStart(const std::string& coreData, const std::string& defaultsPath, Keychain& keyring)
      : core(std::make_shared<Core>(coreData)), defaults(defaultsPath), keychain(keyring) {}
  // A window's model in this start.
  std::unique_ptr<EncryptionModel> window() {
    return std::make_unique<EncryptionModel>(EncryptionServices{core, keychain, defaults, keysForgotten});
  }

  std::shared_ptr<Core> core;
  UserDefaults defaults;
  Keychain& keychain;
  sigc::signal<void()> keysForgotten;
};

}  // namespace wren::app::testing

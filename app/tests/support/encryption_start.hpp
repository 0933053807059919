// One start of the app as the encryption tests see it: its own core (and so its own unlocked
// keys) over the shared data folder, the user defaults, the keyring it is given, the notice
// every window hears when the core forgot its keys, and the queues a sealing runs on.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "encryption/encryption_model.hpp"
#include "support/manual_scheduler.hpp"

namespace wren::app::testing {

template <class Core = wrenfold_core::WrenCore>
struct EncryptionStart {
  EncryptionStart(const std::string& coreData, const std::string& defaultsPath, Keychain& keyring)
      : core(std::make_shared<Core>(coreData)), defaults(defaultsPath), keychain(keyring) {}
  // A window's model in this start.
  std::unique_ptr<EncryptionModel> window() {
    return std::make_unique<EncryptionModel>(
        EncryptionServices{core, keychain, defaults, keysForgotten, workers, main, scheduler});
  }
  // Until the sealing `model` runs, if any, has ended and its end has reached the model.
  void settle(EncryptionModel& model) {
    while (model.sealing()) {
      if (main.drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::shared_ptr<Core> core;
  UserDefaults defaults;
  Keychain& keychain;
  sigc::signal<void()> keysForgotten;
  ManualMainQueue main;
  ManualScheduler scheduler;
  // Last, so that it stops before what its tasks use.
  WorkerQueue workers{1};
};

}  // namespace wren::app::testing

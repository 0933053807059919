// The AI provider's key, process-wide: read from the keyring, or taken from a preferences file
// that an older version left it in. The file gives the key up only once the keyring has handed it
// back, so a keyring that is missing, locked or refusing never costs the user the key.
#pragma once

#include <memory>
#include <string>

#include "support/keychain.hpp"

namespace wren::app {

inline constexpr const char* kAiKeyAccount = "ai-api-key";

class AiKey {
 public:
  enum class Adoption {
    moved,            // the keyring holds the key: the preferences may be saved without it
    notStored,        // the keyring did not take it: the file keeps it; tell the user
    stillNotStored,   // as before, and the user was told already
  };

  explicit AiKey(std::shared_ptr<Keychain> keychain) : keychain_(std::move(keychain)) {}

  // A key found in the preferences: stores it in the keyring, confirmed by reading it back. The
  // key is usable in this process (value()) whatever the outcome.
  Adoption adoptFromPreferences(const std::string& key);
  // No key in the preferences: the keyring's key, or "" when it has none.
  void loadFromKeyring();
  // Whether the keyring gives back exactly `key`.
  bool keyringHolds(const std::string& key);

  const std::string& value() const { return value_; }

 private:
  std::shared_ptr<Keychain> keychain_;
  std::string value_;
  bool userTold_ = false;
};

}  // namespace wren::app

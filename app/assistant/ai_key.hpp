// The AI provider's key, process-wide: read from the keyring, or taken from a preferences file
// that an older version left it in. The file gives the key up only once the keyring has handed it
// back, so a keyring that is missing, locked or refusing never costs the user the key.
// A key the user types in the settings is used at once and written at the next preferences
// save; only the user emptying the field removes the stored key, never a field left empty by a
// read that failed.
#pragma once

#include <sigc++/sigc++.h>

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
  // What became of the key the user typed last.
  enum class Typed {
    none,         // nothing typed in this process
    pending,      // typed, not written yet
    stored,       // the keyring took it (or, for an emptied field, let go of its item)
    notStored,    // the keyring refused to take it; the next save tries again
    notRemoved,   // the field was emptied and the keyring refused to remove its item; likewise
  };

  explicit AiKey(std::shared_ptr<Keychain> keychain) : keychain_(std::move(keychain)) {}
  AiKey(const AiKey&) = delete;
  AiKey& operator=(const AiKey&) = delete;

  // The keyring the key lives in from now on (set once at start, before any window).
  void useKeychain(std::shared_ptr<Keychain> keychain) { keychain_ = std::move(keychain); }

  // A key found in the preferences: stores it in the keyring, confirmed by reading it back. The
  // key is usable in this process (value()) whatever the outcome.
  Adoption adoptFromPreferences(const std::string& key);
  // No key in the preferences: the keyring's key, or "" when it has none. A key typed and not
  // yet written stays: the user's typing wins over what the keyring held before.
  void loadFromKeyring();
  // Whether the keyring gives back exactly `key`.
  bool keyringHolds(const std::string& key);

  // The user typed `key` (or emptied the field): used from now on, written by storeTyped().
  void type(const std::string& key);
  // Writes what the user typed, as typed, or removes the item for an emptied field. Does
  // nothing unless the user typed since the last write the keyring took.
  void storeTyped();
  Typed typed() const { return typed_; }
  // The user's own key (or its removal) is in the keyring: whatever an older preferences file
  // still holds is no longer the key.
  bool userKeyStored() const { return userKeyStored_; }

  const std::string& value() const { return value_; }

  // value() or typed() changed.
  sigc::signal<void()> changed;

 private:
  std::shared_ptr<Keychain> keychain_;
  std::string value_;
  bool userTold_ = false;
  Typed typed_ = Typed::none;
  bool userKeyStored_ = false;
};

}  // namespace wren::app

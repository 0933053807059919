// The AI providers' keys, process-wide, one per provider host: a key goes only to the host it
// was entered for, so moving the endpoint to another host (or picking another preset) asks for
// that host's key instead of sending this one. Each lives in the keyring under its host's
// account; the one entry older versions kept for every host moves, at the first load, to the
// host the preferences name then. A key an older version left in the preferences file gives
// the file up only once the keyring has handed it back, so a keyring that is missing, locked or
// refusing never costs the user the key.
// A key the user types in the settings is used at once and written at the next preferences
// save; only the user emptying the field removes the stored key, never a field left empty by a
// read that failed.
#pragma once

#include <sigc++/sigc++.h>

#include <map>
#include <memory>
#include <string>

#include "support/keychain.hpp"

namespace wren::app {

// The account of the single key older versions kept for every provider.
inline constexpr const char* kAiKeyAccount = "ai-api-key";
// The keyring account of the key for `host`.
std::string aiKeyAccount(const std::string& host);
// The host whose key a request to `endpoint` may carry.
std::string aiKeyHost(const std::string& endpoint);

class AiKey {
 public:
  enum class Adoption {
    moved,            // the keyring holds the key: the preferences may be saved without it
    notStored,        // the keyring did not take it: the file keeps it; tell the user
    stillNotStored,   // as before, and the user was told already
  };
  // What became of the key the user typed last for a host.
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

  // The keyring the keys live in from now on (set once at start, before any window).
  void useKeychain(std::shared_ptr<Keychain> keychain) { keychain_ = std::move(keychain); }

  // A key found in the preferences, entered for `host`: stores it in the keyring, confirmed by
  // reading it back. The key is usable in this process (value()) whatever the outcome.
  Adoption adoptFromPreferences(const std::string& host, const std::string& key);
  // No key in the preferences: moves the older single entry to `host` when that host has none,
  // and reads every host's key afresh at its next use. Keys typed and not yet written stay: the
  // user's typing wins over what the keyring held before.
  void loadFromKeyring(const std::string& host);
  // Whether the keyring gives back exactly `key` for `host`.
  bool keyringHolds(const std::string& host, const std::string& key);

  // The user typed `key` for `host` (or emptied the field): used from now on, written by
  // storeTyped().
  void type(const std::string& host, const std::string& key);
  // Writes what the user typed, as typed, or removes the item for an emptied field. Does
  // nothing for a host whose typing the keyring took already.
  void storeTyped();
  Typed typed(const std::string& host) const;
  // The user's own key (or its removal) is in the keyring: whatever an older preferences file
  // still holds is no longer the key.
  bool userKeyStored() const { return userKeyStored_; }

  // The key for `host`, "" when it has none; read from the keyring at the first use.
  const std::string& value(const std::string& host);

  // A value or a typed state changed.
  sigc::signal<void()> changed;

 private:
  struct Entry {
    std::string value;
    Typed typed = Typed::none;
    bool read = false;  // value holds what the keyring gave back, or what was typed
  };
  static bool holdsTyping(Typed typed) {
    return typed == Typed::pending || typed == Typed::notStored || typed == Typed::notRemoved;
  }
  void moveOlderEntry(const std::string& host);

  std::shared_ptr<Keychain> keychain_;
  std::map<std::string, Entry> entries_;
  bool userTold_ = false;
  bool userKeyStored_ = false;
};

}  // namespace wren::app

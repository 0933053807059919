/*
 * Keeps the key in memory and counts a keyring write as done only when a read returns the same
 * text; the first failure yields notStored, later ones stillNotStored.
 */
#include "document/ai_key.hpp"

namespace wren::app {

AiKey::Adoption AiKey::adoptFromPreferences(const std::string& key) {
  value_ = key;
  if (keychain_->set(key, kAiKeyAccount, false) && keyringHolds(key)) return Adoption::moved;
  if (userTold_) return Adoption::stillNotStored;
  userTold_ = true;
  return Adoption::notStored;
}

void AiKey::loadFromKeyring() { value_ = keychain_->get(kAiKeyAccount).value_or(""); }

bool AiKey::keyringHolds(const std::string& key) { return keychain_->get(kAiKeyAccount) == key; }

}  // namespace wren::app

#include "assistant/ai_key.hpp"

namespace wren::app {

AiKey::Adoption AiKey::adoptFromPreferences(const std::string& key) {
  value_ = key;
  changed.emit();
  if (keychain_->set(key, kAiKeyAccount, false) && keyringHolds(key)) return Adoption::moved;
  if (userTold_) return Adoption::stillNotStored;
  userTold_ = true;
  return Adoption::notStored;
}

void AiKey::loadFromKeyring() {
  if (typed_ == Typed::pending || typed_ == Typed::notStored || typed_ == Typed::notRemoved) return;
  value_ = keychain_->get(kAiKeyAccount).value_or("");
  changed.emit();
}

bool AiKey::keyringHolds(const std::string& key) { return keychain_->get(kAiKeyAccount) == key; }

void AiKey::type(const std::string& key) {
  if (key == value_ && typed_ != Typed::none) return;
  value_ = key;
  typed_ = Typed::pending;
  changed.emit();
}

void AiKey::storeTyped() {
  if (typed_ == Typed::none || typed_ == Typed::stored) return;
  if (value_.empty()) {
    typed_ = keychain_->remove(kAiKeyAccount) ? Typed::stored : Typed::notRemoved;
  } else {
    typed_ = keychain_->set(value_, kAiKeyAccount, false) ? Typed::stored : Typed::notStored;
  }
  if (typed_ == Typed::stored) userKeyStored_ = true;
  changed.emit();
}

}  // namespace wren::app

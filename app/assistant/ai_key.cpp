/*
 * Keeps one key per provider host in memory, backed by the keyring. value() reads a host's key at
 * first use, type() records typing as pending, and storeTyped() writes it out later; entries_
 * holds the state they share, and changed tells listeners when it moves.
 */
#include "assistant/ai_key.hpp"

#include "support/plain_http.hpp"

namespace wren::app {

std::string aiKeyAccount(const std::string& host) { return std::string(kAiKeyAccount) + "@" + host; }

std::string aiKeyHost(const std::string& endpoint) { return urlHost(endpoint); }

AiKey::Adoption AiKey::adoptFromPreferences(const std::string& host, const std::string& key) {
  // Set before the keyring is tried, so the key works in this process even when storing fails.
  entries_[host] = {key, Typed::none, true};
  changed.emit();
  if (keychain_->set(key, aiKeyAccount(host), false) && keyringHolds(host, key)) return Adoption::moved;
  if (userTold_) return Adoption::stillNotStored;
  userTold_ = true;
  return Adoption::notStored;
}

void AiKey::loadFromKeyring(const std::string& host) {
  moveOlderEntry(host);
  for (auto& [_, entry] : entries_) {
    if (!holdsTyping(entry.typed)) entry.read = false;
  }
  changed.emit();
}

// The older entry is dropped only once the host's own entry gives the key back.
void AiKey::moveOlderEntry(const std::string& host) {
  const std::optional<std::string> older = keychain_->get(kAiKeyAccount);
  if (!older) return;
  const std::string account = aiKeyAccount(host);
  // A host with a key of its own keeps it, and the older entry is dropped uncopied.
  if (!keychain_->get(account)) {
    if (!keychain_->set(*older, account, false) || keychain_->get(account) != older) return;
  }
  keychain_->remove(kAiKeyAccount);
}

bool AiKey::keyringHolds(const std::string& host, const std::string& key) {
  return keychain_->get(aiKeyAccount(host)) == key;
}

void AiKey::type(const std::string& host, const std::string& key) {
  Entry& entry = entries_[host];
  // Retyping the same text after a refused write keeps the refusal's state instead of returning it
  // to pending.
  if (key == entry.value && entry.typed != Typed::none) return;
  entry = {key, Typed::pending, true};
  changed.emit();
}

void AiKey::storeTyped() {
  bool any = false;
  for (auto& [host, entry] : entries_) {
    if (entry.typed == Typed::none || entry.typed == Typed::stored) continue;
    const std::string account = aiKeyAccount(host);
    if (entry.value.empty()) {
      entry.typed = keychain_->remove(account) ? Typed::stored : Typed::notRemoved;
    } else {
      entry.typed = keychain_->set(entry.value, account, false) ? Typed::stored : Typed::notStored;
    }
    if (entry.typed == Typed::stored) userKeyStored_ = true;
    any = true;
  }
  if (any) changed.emit();
}

AiKey::Typed AiKey::typed(const std::string& host) const {
  const auto found = entries_.find(host);
  return found == entries_.end() ? Typed::none : found->second.typed;
}

const std::string& AiKey::value(const std::string& host) {
  Entry& entry = entries_[host];
  if (!entry.read) {
    // A failed read is cached as "" without touching typed, so storeTyped() does not take it for
    // an emptied field.
    entry.value = keychain_->get(aiKeyAccount(host)).value_or("");
    entry.read = true;
  }
  return entry.value;
}

}  // namespace wren::app

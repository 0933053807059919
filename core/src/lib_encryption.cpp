// The facade's history encryption: the two-step enabling, disabling, and the in-memory map of
// unlocked keys (key id -> recovery code as the user gave it).
#include "lib.hpp"

namespace wren {
namespace {

void wipe_text(std::string& text) { crypto::key::wipe(text.data(), text.size()); }

// Keeps `code` as the unlocked text of its key; a code it replaces is wiped first.
void store_unlocked(AppState& app, const crypto::MasterKey& key, const std::string& code) {
  auto keys = app.unlocked_keys.lock();
  auto [entry, inserted] = keys->try_emplace(key.key_id(), code);
  if (!inserted) {
    wipe_text(entry->second);
    entry->second = code;
  }
}

}  // namespace

git_service::WorkspaceCryptoStatus WrenCore::encryption_status(const std::string& workspace_root) const {
  return app_->history().encryption_status(workspace_root);
}

git_service::EncryptionPreflight WrenCore::encryption_preflight(const std::string& workspace_root) const {
  return app_->history().encryption_preflight(workspace_root);
}

std::string WrenCore::enable_encryption(const std::string& workspace_root) const {
  return app_->history().enable_encryption(workspace_root).to_recovery_code();
}

void WrenCore::confirm_encryption(const std::string& workspace_root, const std::string& code) const {
  crypto::MasterKey key = crypto::MasterKey::from_recovery_code(code);
  // Checked before it is kept, so another workspace's code is neither stored nor used.
  app_->history().check_encryption_key(workspace_root, key);
  // Kept before sealing: a run that stops part-way leaves sealed folders that saves need it for.
  store_unlocked(*app_, key, code);
  struct Run {
    AppState& app;
    const std::string& root;
    ~Run() { app.sealing_runs.lock()->erase(root); }
  } run{*app_, workspace_root};
  app_->history().confirm_encryption(workspace_root, key, [&](const git_service::SealingProgress& progress) {
    (*app_->sealing_runs.lock())[workspace_root] = progress;
  });
}

git_service::SealingProgress WrenCore::sealing_progress(const std::string& workspace_root) const {
  auto runs = app_->sealing_runs.lock();
  auto found = runs->find(workspace_root);
  return found == runs->end() ? git_service::SealingProgress{} : found->second;
}

void WrenCore::disable_encryption(const std::string& workspace_root, const std::string& code) const {
  crypto::MasterKey key = crypto::MasterKey::from_recovery_code(code);
  app_->history().disable_encryption(workspace_root, key);
  auto keys = app_->unlocked_keys.lock();
  if (auto entry = keys->find(key.key_id()); entry != keys->end()) {
    wipe_text(entry->second);
    keys->erase(entry);
  }
}

void WrenCore::unlock_encryption(const std::string& recovery_code) const {
  crypto::MasterKey key = crypto::MasterKey::from_recovery_code(recovery_code);
  store_unlocked(*app_, key, recovery_code);
}

std::string WrenCore::encryption_key_id(const std::string& recovery_code) const {
  return crypto::MasterKey::from_recovery_code(recovery_code).key_id();
}

void WrenCore::lock_encryption() const {
  auto keys = app_->unlocked_keys.lock();
  for (auto& [id, code] : *keys) wipe_text(code);
  keys->clear();
}

}  // namespace wren

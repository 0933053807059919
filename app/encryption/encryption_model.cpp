#include "encryption/encryption_model.hpp"

#include "support/error_text.hpp"
#include "support/logger.hpp"
#include "support/off_main.hpp"

namespace wren::app {
namespace core = wrenfold_core;

namespace {

constexpr const char* kStatusFailed = "Could not read this workspace's encryption state.";
constexpr const char* kPreflightFailed = "Could not work out what encrypting this workspace would involve.";
constexpr const char* kEnableFailed = "Could not enable encryption for this workspace.";
constexpr const char* kCodeNotKept =
    "Could not keep the recovery code in the keyring, so encryption was not turned on.";
constexpr const char* kLockedForDisable =
    "This workspace is locked — enter the recovery code above before disabling encryption.";
constexpr const char* kDisableFailed = "Could not disable encryption for this workspace.";
constexpr const char* kWrongCode = "That recovery code doesn't look right — check it and try again.";

constexpr std::string_view kSealingMark = "sealing:";
// Often enough for a bar that moves smoothly, rarely enough to cost the main loop nothing.
constexpr Millis kSealingPollInterval{100};

std::string enablingKey(const std::string& root) { return "wren.encryption.enabling." + root; }
// The key a workspace was encrypted under before a disable: the versions sealed until then still
// need it, and the core no longer names it once encryption is off.
std::string disabledKeyKey(const std::string& root) { return "wren.encryption.disabledKey." + root; }

// Sets or (without a value) removes one record. Only taking up a cut-short run or finding an earlier
// key depends on these; the code itself is in the keyring, so a failed write is logged and passed.
void record(UserDefaults& defaults, const std::string& key, const std::optional<std::string>& value) {
  try {
    if (value) {
      defaults.setString(key, *value);
    } else {
      defaults.remove(key);
    }
  } catch (const std::exception& error) {
    Log::editor.error(std::string("Failed to record the encryption step: ") + error.what());
  }
}

}  // namespace

EncryptionModel::EncryptionModel(EncryptionServices services) : services_(std::move(services)) {
  // Another window's disable made the core forget this workspace's key too.
  keysForgotten_ = services_.keysForgotten.connect([this] {
    if (!root_.empty()) refreshStatus(root_);
  });
}

EncryptionModel::~EncryptionModel() { keysForgotten_.disconnect(); }

void EncryptionModel::refreshStatus(const std::string& workspaceRoot) {
  if (sealing_) {
    refreshAfterSealing_ = workspaceRoot;
    return;
  }
  root_ = workspaceRoot;
  if (resumeEnabling(workspaceRoot)) return;
  if (!readStatus(workspaceRoot)) return;
  if (status_.encrypted && status_.keyId) {
    unlockWithStoredCode(*status_.keyId);
  } else {
    needsRecoveryCodeToUnlock_ = false;
    if (!status_.encrypted) unlockDisabledKey(workspaceRoot);
  }
  changed.emit();
}

void EncryptionModel::unlockDisabledKey(const std::string& root) {
  const auto keyId = earlierKeyId(root);
  if (!keyId) return;
  const auto code = services_.keychain.get(keychainAccount(*keyId));
  // Without the code the earlier versions stay unreadable here; nothing else depends on it.
  if (!code) return;
  try {
    services_.core->unlockEncryption(*code);
  } catch (const std::exception& error) {
    fail("Failed to read encryption status: ", error, kStatusFailed);
  }
}

void EncryptionModel::unlockWithStoredCode(const std::string& keyId) {
  const auto code = services_.keychain.get(keychainAccount(keyId));
  if (!code) {
    needsRecoveryCodeToUnlock_ = true;
    return;
  }
  try {
    services_.core->unlockEncryption(*code);
    needsRecoveryCodeToUnlock_ = false;
  } catch (const std::exception& error) {
    fail("Failed to read encryption status: ", error, kStatusFailed);
  }
}

void EncryptionModel::setStatus(const std::string& root, core::WorkspaceCryptoStatus status) {
  statusRoot_ = root;
  status_ = std::move(status);
}

bool EncryptionModel::readStatus(const std::string& root) {
  try {
    setStatus(root, services_.core->encryptionStatus(root));
    errorMessage_.reset();
    return true;
  } catch (const std::exception& error) {
    fail("Failed to read encryption status: ", error, kStatusFailed);
    changed.emit();
    return false;
  }
}

bool EncryptionModel::resumeEnabling(const std::string& root) {
  const auto enabling = enablingOf(root);
  if (!enabling) return false;
  const auto code = services_.keychain.get(keychainAccount(enabling->keyId));
  if (!code) {
    // The code never reached the keyring (or was removed), so nothing can be taken up; a history
    // sealed part-way under it shows as locked and asks for the code.
    recordEnabling(root, std::nullopt);
    return false;
  }
  pendingKeyId_ = enabling->keyId;
  pendingRecoveryCode_ = *code;
  if (!enabling->sealing) {
    // Stopped before the user confirmed: nothing is sealed; show the same code again.
    readStatus(root);
    showingRecoveryCode_ = true;
    changed.emit();
    return true;
  }
  showingRecoveryCode_ = false;
  seal();
  changed.emit();
  return true;
}

void EncryptionModel::preflight(const std::string& workspaceRoot) {
  if (sealing_) return;
  try {
    pendingPreflight_ = services_.core->encryptionPreflight(workspaceRoot);
    errorMessage_.reset();
  } catch (const std::exception& error) {
    fail("Failed to read encryption preflight: ", error, kPreflightFailed);
  }
  changed.emit();
}

void EncryptionModel::dismissPreflight() {
  pendingPreflight_.reset();
  changed.emit();
}

void EncryptionModel::enable(const std::string& workspaceRoot) {
  if (sealing_) return;
  root_ = workspaceRoot;
  pendingPreflight_.reset();
  const auto earlier = earlierKeyId(workspaceRoot);
  if (const auto kept = earlier ? services_.keychain.get(keychainAccount(*earlier)) : std::nullopt) {
    showCode(workspaceRoot, *earlier, *kept);
    changed.emit();
    return;
  }
  try {
    std::string code = services_.core->enableEncryption(workspaceRoot);
    std::string keyId = services_.core->encryptionKeyId(code);
    // Without the code in the keyring a run cut short could not be finished: stop while the core
    // has written nothing.
    if (!services_.keychain.set(code, keychainAccount(keyId), false)) {
      errorMessage_ = kCodeNotKept;
      changed.emit();
      return;
    }
    showCode(workspaceRoot, std::move(keyId), std::move(code));
  } catch (const core::WrenError& error) {
    fail("Failed to enable encryption: ", error, kEnableFailed);
    // Encrypted before, and this device lost that code: the core asks for it, and so do we.
    if (earlier) {
      errorMessage_ = errorSentence(error);
      needsRecoveryCodeToUnlock_ = true;
    }
  } catch (const std::exception& error) {
    fail("Failed to enable encryption: ", error, kEnableFailed);
  }
  changed.emit();
}

void EncryptionModel::showCode(const std::string& root, std::string keyId, std::string code) {
  recordEnabling(root, Enabling{keyId, false});
  pendingKeyId_ = std::move(keyId);
  pendingRecoveryCode_ = std::move(code);
  showingRecoveryCode_ = true;
  errorMessage_.reset();
}

void EncryptionModel::confirmRecoveryCodeSaved() {
  if (!showingRecoveryCode_ || sealing_) return;
  sealUnder(pendingKeyId_, pendingRecoveryCode_);
  changed.emit();
}

void EncryptionModel::sealUnder(std::string keyId, std::string code) {
  recordEnabling(root_, Enabling{keyId, true});
  pendingKeyId_ = std::move(keyId);
  pendingRecoveryCode_ = std::move(code);
  seal();
}

// Saves go on meanwhile: the core's history locks hold a save to a folder being sealed until
// that folder is done, and a save after it is sealed as it is written.
void EncryptionModel::seal() {
  sealing_ = core::SealingProgress{0, 0};
  errorMessage_.reset();
  sealingPoll_ = services_.scheduler.schedule(kSealingPollInterval, [this] { pollSealing(); });
  runEveryOffMain(
      services_.workers, services_.main, self_,
      [core = services_.core, root = root_, code = pendingRecoveryCode_] {
        SealingEnd end;
        try {
          core->confirmEncryption(root, code);
        } catch (const std::exception& error) {
          end.failure = error.what();
          return end;
        }
        // Read here too: the state walks every history of the workspace, which would hold the
        // main loop's frames as long as it takes.
        try {
          end.status = core->encryptionStatus(root);
        } catch (const std::exception& error) {
          end.statusFailure = error.what();
        }
        return end;
      },
      [](EncryptionModel* self, const SealingEnd& end) { self->sealed(end); });
}

void EncryptionModel::pollSealing() {
  if (!sealing_) return;
  const auto progress = services_.core->sealingProgress(root_);
  // A poll after the run ended, before its end reached this thread, reads zero: the last count stands.
  if (progress.total > 0 && progress != *sealing_) {
    sealing_ = progress;
    changed.emit();
  }
  sealingPoll_ = services_.scheduler.schedule(kSealingPollInterval, [this] { pollSealing(); });
}

void EncryptionModel::sealed(const SealingEnd& end) {
  sealing_.reset();
  sealingPoll_.cancel();
  if (end.failure) {
    // The code stays up: pressing on again reruns the sealing, which finishes the run.
    fail("Failed to enable encryption: ", std::runtime_error(*end.failure), kEnableFailed);
  } else {
    recordEnabling(root_, std::nullopt);
    record(services_.defaults, disabledKeyKey(root_), std::nullopt);
    pendingRecoveryCode_.clear();
    pendingKeyId_.clear();
    showingRecoveryCode_ = false;
    needsRecoveryCodeToUnlock_ = false;
    if (end.status) {
      setStatus(root_, *end.status);
      errorMessage_.reset();
    } else {
      fail("Failed to read encryption status: ", std::runtime_error(end.statusFailure), kStatusFailed);
    }
  }
  changed.emit();
  if (auto root = std::exchange(refreshAfterSealing_, std::nullopt)) refreshStatus(*root);
}

void EncryptionModel::disable(const std::string& workspaceRoot) {
  if (sealing_) return;
  root_ = workspaceRoot;
  const auto code = status_.keyId ? services_.keychain.get(keychainAccount(*status_.keyId)) : std::nullopt;
  if (!code) {
    errorMessage_ = kLockedForDisable;
    changed.emit();
    return;
  }
  try {
    services_.core->disableEncryption(workspaceRoot, *code);
  } catch (const std::exception& error) {
    fail("Failed to disable encryption: ", error, kDisableFailed);
    changed.emit();
    return;
  }
  // The versions sealed before today still need the key: the code stays in the keyring, and the
  // key id is kept so that a later start can unlock them again.
  record(services_.defaults, disabledKeyKey(workspaceRoot), *status_.keyId);
  services_.core->lockEncryption();
  try {
    setStatus(workspaceRoot, services_.core->encryptionStatus(workspaceRoot));
    errorMessage_.reset();
  } catch (const std::exception& error) {
    fail("Failed to disable encryption: ", error, kDisableFailed);
  }
  changed.emit();
  // Every window, this one included, unlocks its workspace again from the keyring.
  services_.keysForgotten.emit();
}

void EncryptionModel::unlock(const std::string& recoveryCode) {
  if (sealing_) return;
  // Asked for a code while not encrypted: the earlier key's, to turn encryption on again.
  const bool enablingAgain = !status_.encrypted && needsRecoveryCodeToUnlock_;
  const auto keyId = enablingAgain ? earlierKeyId(root_) : status_.keyId;
  try {
    // The core takes any well-formed code; one of another key must not be kept as this workspace's.
    if (keyId ? services_.core->encryptionKeyId(recoveryCode) != *keyId : enablingAgain) {
      throw std::runtime_error("the code opens another key than this workspace's");
    }
    if (!enablingAgain) services_.core->unlockEncryption(recoveryCode);
  } catch (const std::exception& error) {
    fail("Failed to unlock encryption: ", error, kWrongCode);
    changed.emit();
    return;
  }
  if (keyId) services_.keychain.set(recoveryCode, keychainAccount(*keyId), false);
  needsRecoveryCodeToUnlock_ = false;
  errorMessage_.reset();
  // Typed, so the user holds it: sealed under at once, with no code screen.
  if (enablingAgain) sealUnder(*keyId, recoveryCode);
  changed.emit();
}

std::optional<std::string> EncryptionModel::earlierKeyId(const std::string& root) const {
  auto keyId = services_.defaults.string(disabledKeyKey(root));
  if (!keyId || keyId->empty()) return std::nullopt;
  return keyId;
}

std::optional<EncryptionModel::Enabling> EncryptionModel::enablingOf(const std::string& root) const {
  auto value = services_.defaults.string(enablingKey(root));
  if (!value || value->empty()) return std::nullopt;
  if (value->starts_with(kSealingMark)) return Enabling{value->substr(kSealingMark.size()), true};
  return Enabling{*value, false};
}

void EncryptionModel::recordEnabling(const std::string& root, const std::optional<Enabling>& enabling) {
  std::optional<std::string> value;
  if (enabling) value = (enabling->sealing ? std::string(kSealingMark) : std::string()) + enabling->keyId;
  record(services_.defaults, enablingKey(root), value);
}

void EncryptionModel::fail(const char* logPrefix, const std::exception& error, const char* sentence) {
  Log::editor.error(std::string(logPrefix) + error.what());
  errorMessage_ = sentence;
}

}  // namespace wren::app

// A window's history encryption: the workspace's state as the core reports it, unlocking with the
// recovery code the keyring holds, and the enable, confirm, disable and unlock steps. Enabling is
// two steps so that the code is in the keyring and with the user before anything is sealed; a run
// that stopped between them, or while sealing, is taken up again by the next refresh. Sealing runs
// on a worker, its progress polled from the core, and the state is read there once it ends;
// everything else runs on the main thread, the other core calls included, and reports only
// through its fields.
#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <optional>
#include <string>

#include "support/keychain.hpp"
#include "support/main_queue.hpp"
#include "support/scheduler.hpp"
#include "support/user_defaults.hpp"
#include "support/worker_queue.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct EncryptionServices {
  std::shared_ptr<wrenfold_core::WrenCoreProtocol> core;
  Keychain& keychain;
  // Holds which workspace is part-way through enabling, and under which key id.
  UserDefaults& defaults;
  // Process-wide: emitted when the core forgot every unlocked key, so each window unlocks its
  // workspace again from the keyring.
  sigc::signal<void()>& keysForgotten;
  // Sealing runs on `workers` and ends on `main`; `scheduler` paces the progress polls.
  WorkerQueue& workers;
  MainQueue& main;
  Scheduler& scheduler;
};

class EncryptionModel {
 public:
  explicit EncryptionModel(EncryptionServices services);
  ~EncryptionModel();
  EncryptionModel(const EncryptionModel&) = delete;
  EncryptionModel& operator=(const EncryptionModel&) = delete;

  static std::string keychainAccount(const std::string& keyId) { return "encryption-key-" + keyId; }

  // Reads the state, finishes an enabling left part-way, and unlocks the core with the stored code
  // or asks for it.
  void refreshStatus(const std::string& workspaceRoot);
  void preflight(const std::string& workspaceRoot);
  void dismissPreflight();
  // Asks the core for a new key, files its code in the keyring and shows it; nothing is sealed yet.
  // A workspace encrypted before gets its earlier key again (one key per workspace): the code
  // the keyring kept is shown instead, or, without it, the core's refusal and the unlock view.
  void enable(const std::string& workspaceRoot);
  // The user has saved the code: seals the history under it, off the main thread. The code stays
  // shown until the sealing has finished; a failure keeps it up so that pressing on again reruns it.
  void confirmRecoveryCodeSaved();
  // Turns encryption off for later versions. The code stays in the keyring: the versions sealed
  // so far can only be read with it.
  void disable(const std::string& workspaceRoot);
  // A code the user typed: checked against this workspace's key before it is used or stored.
  // While enabling waits for the earlier code, that code turns encryption on again.
  void unlock(const std::string& recoveryCode);

  // The workspace `status()` was last read for (empty before the first read).
  const std::string& statusRoot() const { return statusRoot_; }
  const wrenfold_core::WorkspaceCryptoStatus& status() const { return status_; }
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  bool showingRecoveryCode() const { return showingRecoveryCode_; }
  const std::string& pendingRecoveryCode() const { return pendingRecoveryCode_; }
  // Encrypted: the workspace is locked. Not encrypted: turning encryption on again waits for the
  // earlier code, which this device does not hold.
  bool needsRecoveryCodeToUnlock() const { return needsRecoveryCodeToUnlock_; }
  const std::optional<wrenfold_core::EncryptionPreflight>& pendingPreflight() const { return pendingPreflight_; }
  // While a sealing runs: how far it has come (zero of zero until the core has counted). Every
  // step that would change the history waits for its end; a refresh asked for meanwhile runs then.
  const std::optional<wrenfold_core::SealingProgress>& sealing() const { return sealing_; }

  // After any published field changed.
  sigc::signal<void()> changed;

 private:
  // What a sealing's worker hands back: the run's failure, or the state read after it.
  struct SealingEnd {
    std::optional<std::string> failure;
    std::optional<wrenfold_core::WorkspaceCryptoStatus> status;
    std::string statusFailure;
  };
  struct Enabling {
    std::string keyId;
    bool sealing = false;  // the user confirmed, so the history may be part-way sealed
  };

  std::optional<Enabling> enablingOf(const std::string& root) const;
  void recordEnabling(const std::string& root, const std::optional<Enabling>& enabling);
  // True when the workspace was part-way through enabling and that was dealt with.
  bool resumeEnabling(const std::string& root);
  // Shows `code` and keeps it until the user says it is saved.
  void showCode(const std::string& root, std::string keyId, std::string code);
  // Seals the workspace under `code`, recording the run so that a stopped one is taken up again.
  void sealUnder(std::string keyId, std::string code);
  void seal();
  void pollSealing();
  void sealed(const SealingEnd& end);
  // The key id the workspace was encrypted under before encryption was turned off.
  std::optional<std::string> earlierKeyId(const std::string& root) const;
  void unlockWithStoredCode(const std::string& keyId);
  // A workspace whose encryption was turned off: its earlier versions stay sealed under the old
  // key, so the core is given that key from the keyring when it is there.
  void unlockDisabledKey(const std::string& root);
  void setStatus(const std::string& root, wrenfold_core::WorkspaceCryptoStatus status);
  bool readStatus(const std::string& root);
  void fail(const char* logPrefix, const std::exception& error, const char* sentence);

  EncryptionServices services_;
  wrenfold_core::WorkspaceCryptoStatus status_;
  std::string statusRoot_;
  std::optional<std::string> errorMessage_;
  bool showingRecoveryCode_ = false;
  std::string pendingRecoveryCode_;
  bool needsRecoveryCodeToUnlock_ = false;
  std::optional<wrenfold_core::EncryptionPreflight> pendingPreflight_;
  // The workspace last refreshed or acted on, and the key id of the code being shown.
  std::string root_;
  std::string pendingKeyId_;
  std::optional<wrenfold_core::SealingProgress> sealing_;
  std::optional<std::string> refreshAfterSealing_;
  TimerHandle sealingPoll_;
  sigc::connection keysForgotten_;
  // Lets a sealing's end find the model, or find it gone.
  std::shared_ptr<EncryptionModel*> self_ = std::make_shared<EncryptionModel*>(this);
};

}  // namespace wren::app

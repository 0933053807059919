#include "sync/sync_model.hpp"

#include "encryption/encryption_model.hpp"
#include "support/error_text.hpp"

namespace wren::app {
namespace core = wrenfold_core;

namespace {

constexpr const char* kTokenLineBreak = "The sync token contains a line break. Paste the token again without it.";
constexpr const char* kTokenNotStored =
    "The remote was saved, but the keyring didn't take the token, so no token is saved. Unlock the keyring and "
    "save again.";

core::SyncStatus statusOf(core::SyncState state) { return core::SyncStatus{state, 0, 0, std::nullopt}; }

// Where the workspace stood at its last contact with the remote, as its history records it; a
// history that cannot say counts as never synced.
core::SyncStatus recordedStatus(core::WrenCoreProtocol& core, const std::string& root) {
  try {
    return core.recordedSyncStatus(root);
  } catch (const std::exception&) {
    return statusOf(core::SyncState::neverSynced);
  }
}

}  // namespace

std::shared_ptr<SyncModel> SyncModel::create(SyncModelServices services) {
  return std::shared_ptr<SyncModel>(new SyncModel(std::move(services)));
}

void SyncModel::setWorkspaceRoot(const std::optional<std::string>& root) {
  root_ = root;
  runs_.invalidate();
  status_.reset();
  errorMessage_.reset();
  errorKind_.reset();
  successMessage_.reset();
  conflictedCopies_.clear();
  lastPullUpdated_.clear();
  movedOwnText_.clear();
  if (!root) {
    urlDraft_.clear();
    usernameDraft_.clear();
    tokenDraft_.clear();
    hasStoredToken_ = false;
    changed.emit();
    return;
  }
  hasStoredToken_ = services_.keychain.get(tokenAccount(*root)).has_value();
  refreshLocked();
  try {
    const std::optional<core::SyncRemote> remote = services_.core->getSyncRemote(*root);
    urlDraft_ = remote ? remote->url : "";
    usernameDraft_ = remote ? remote->username : "";
    status_ = remote ? recordedStatus(*services_.core, *root) : statusOf(core::SyncState::noRemote);
  } catch (const std::exception& error) {
    // The other workspace's drafts are not this one's: saving them would point it at that remote.
    urlDraft_.clear();
    usernameDraft_.clear();
    tokenDraft_.clear();
    showError(error);
  }
  changed.emit();
}

void SyncModel::saveRemote() {
  if (!root_) return;
  // Refused before anything is stored, so a token that could never be sent replaces no good one.
  if (tokenDraft_.find_first_of("\r\n") != std::string::npos) {
    successMessage_.reset();
    errorKind_.reset();
    errorMessage_ = kTokenLineBreak;
    changed.emit();
    return;
  }
  try {
    services_.core->setSyncRemote(*root_, urlDraft_, usernameDraft_);
  } catch (const std::exception& error) {
    showError(error);
    changed.emit();
    return;
  }
  status_ = recordedStatus(*services_.core, *root_);
  errorKind_.reset();
  if (!tokenDraft_.empty() && !services_.keychain.set(tokenDraft_, tokenAccount(*root_), false)) {
    // The typed token stays in the field for another try; whatever the keyring held before stays.
    successMessage_.reset();
    errorMessage_ = kTokenNotStored;
    changed.emit();
    return;
  }
  if (!tokenDraft_.empty()) {
    hasStoredToken_ = true;
    tokenDraft_.clear();
  }
  errorMessage_.reset();
  successMessage_ = kSavedMessage;
  changed.emit();
}

void SyncModel::disconnect() {
  if (!root_) return;
  try {
    services_.core->clearSyncRemote(*root_);
  } catch (const std::exception& error) {
    showError(error);
    changed.emit();
    return;
  }
  services_.keychain.remove(tokenAccount(*root_));
  hasStoredToken_ = services_.keychain.get(tokenAccount(*root_)).has_value();
  urlDraft_.clear();
  usernameDraft_.clear();
  tokenDraft_.clear();
  setStatusState(core::SyncState::noRemote);
  errorMessage_.reset();
  errorKind_.reset();
  successMessage_.reset();
  changed.emit();
}

void SyncModel::testConnection() {
  run(kConnectedMessage, [](core::WrenCoreProtocol& core, const std::string& root, const std::string& token) {
    core.syncFetch(root, token);
  });
}

void SyncModel::syncNow() {
  run(kSyncedMessage, [weak = weak_from_this(), &main = services_.main, &runs = runs_, generation = runs_.current()](
                          core::WrenCoreProtocol& core, const std::string& root, const std::string& token) {
    const core::PullResult pull = core.syncPull(root, token);
    // Queued before the push starts, so a push failure shows beside what the pull brought.
    postIfCurrent(main, weak, runs, generation, [pull](SyncModel& self) { self.applyPull(pull); });
    core.syncPush(root, token);
  });
}

void SyncModel::run(std::string successMessage, Operation operation) {
  if (isBusy_ || !root_) return;
  const std::optional<std::string> token = services_.keychain.get(tokenAccount(*root_));
  if (!token) {
    errorMessage_ = kNoTokenMessage;
    errorKind_ = core::SyncError::authFailed;
    successMessage_.reset();
    changed.emit();
    return;
  }
  isBusy_ = true;
  errorMessage_.reset();
  errorKind_.reset();
  successMessage_.reset();
  changed.emit();

  struct Outcome {
    std::exception_ptr failure;
    std::optional<core::SyncStatus> fetched;
  };
  runOffMainIfCurrent(
      services_.workers, services_.main, shared_from_this(), runs_, runs_.current(),
      [core = services_.core, root = *root_, token = *token, operation = std::move(operation)] {
        Outcome outcome;
        try {
          operation(*core, root, token);
        } catch (...) {
          outcome.failure = std::current_exception();
        }
        try {
          outcome.fetched = core->syncFetch(root, token);
        } catch (...) {
          // The remote cannot say (the operation's own failure is what is reported); what this
          // device has not sent yet still shows, so a failed push never reads as up to date.
          outcome.fetched = recordedStatus(*core, root);
        }
        return outcome;
      },
      [successMessage = std::move(successMessage)](SyncModel& self, const Outcome& outcome) {
        if (outcome.failure) {
          self.showFailure(outcome.failure);
        } else {
          self.successMessage_ = successMessage;
        }
        if (outcome.fetched) self.status_ = outcome.fetched;
        self.refreshLocked();
        self.endRun();
      },
      [](SyncModel& self) { self.endRun(); });
}

void SyncModel::endRun() {
  isBusy_ = false;
  changed.emit();
}

void SyncModel::showFailure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    showError(error);
  } catch (...) {
    showError(std::runtime_error("the sync stopped for an unknown reason"));
  }
}

void SyncModel::showError(const std::exception& error) {
  successMessage_.reset();
  if (const auto* wrenError = dynamic_cast<const core::WrenError*>(&error)) {
    if (const auto* sync = std::get_if<core::WrenError::SyncFailed>(&wrenError->value())) {
      errorKind_ = sync->kind;
      errorMessage_ = services_.core->describeSyncError(sync->kind, sync->message);
      return;
    }
    errorKind_.reset();
    errorMessage_ = errorSentence(*wrenError);
    return;
  }
  errorKind_.reset();
  errorMessage_ = error.what();
}

void SyncModel::dismissMessages() {
  successMessage_.reset();
  errorMessage_.reset();
  errorKind_.reset();
  changed.emit();
}

void SyncModel::acknowledgeConflictedCopies() {
  conflictedCopies_.clear();
  changed.emit();
}

void SyncModel::refreshLocked() {
  std::optional<core::WorkspaceCryptoStatus> crypto;
  if (root_) {
    try {
      crypto = services_.core->encryptionStatus(*root_);
    } catch (const std::exception&) {
      // A state that cannot be read locks nothing; the sync itself reports what fails.
    }
  }
  setLocked(crypto);
}

void SyncModel::followEncryption(const std::string& root, const core::WorkspaceCryptoStatus& crypto) {
  if (root_ == root) setLocked(crypto);
}

void SyncModel::setLocked(const std::optional<core::WorkspaceCryptoStatus>& crypto) {
  const bool was = locked_;
  locked_ = crypto && crypto->encrypted && crypto->keyId &&
            !services_.keychain.get(EncryptionModel::keychainAccount(*crypto->keyId)).has_value();
  if (locked_ != was) changed.emit();
}

void SyncModel::acknowledgeMovedOwnText() {
  movedOwnText_.clear();
  changed.emit();
}

void SyncModel::applyPull(const core::PullResult& pull) {
  lastPullUpdated_ = pull.filesUpdated;
  // Copies the user has not acknowledged yet stay listed until a pull writes new ones; only a
  // pull changes them, so saving never raises them again.
  if (!pull.conflictedCopies.empty()) conflictedCopies_ = pull.conflictedCopies;
  if (!pull.movedOwnText.empty()) movedOwnText_ = pull.movedOwnText;
  changed.emit();
  pulled.emit();
}

void SyncModel::setDraft(std::string& field, const std::string& text) {
  if (field == text) return;
  field = text;
  successMessage_.reset();
  changed.emit();
}

void SyncModel::setStatusState(core::SyncState state) { status_ = statusOf(state); }

}  // namespace wren::app

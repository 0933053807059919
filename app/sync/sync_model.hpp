// A window's history sync with a git remote of the user's own: the remote form's drafts, the token
// in the keyring under "sync-token-" + the workspace root, and the runs (test connection, sync)
// that leave the main thread one at a time (a run asked for while one runs is dropped). The core
// keeps the URL and the user name; the token reaches it only as the argument of the call that
// uses it. Everything here is used on the main thread.
#pragma once

#include <sigc++/sigc++.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/keychain.hpp"
#include "support/main_queue.hpp"
#include "support/off_main.hpp"
#include "support/worker_queue.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct SyncModelServices {
  std::shared_ptr<wrenfold_core::WrenCoreProtocol> core;
  Keychain& keychain;
  MainQueue& main;
  WorkerQueue& workers;  // where fetch, pull and push run
};

class SyncModel : public std::enable_shared_from_this<SyncModel> {
 public:
  // Runs on a worker with the workspace root and the stored token; may throw.
  using Operation =
      std::function<void(wrenfold_core::WrenCoreProtocol& core, const std::string& root, const std::string& token)>;

  static constexpr const char* kNoTokenMessage =
      "No token saved for this workspace. Add one in Settings \u2192 General \u2192 Sync \u2192 Advanced: sync to a "
      "git remote.";
  static constexpr const char* kSavedMessage = "Saved. Use Test Connection to check it works.";
  static constexpr const char* kConnectedMessage = "Connected. The remote is reachable and your token works.";
  static constexpr const char* kSyncedMessage = "Sync complete.";

  static std::shared_ptr<SyncModel> create(SyncModelServices services);
  static std::string tokenAccount(const std::string& root) { return "sync-token-" + root; }

  void setWorkspaceRoot(const std::optional<std::string>& root);
  void saveRemote();
  void disconnect();
  void testConnection();
  void syncNow();
  void run(std::string successMessage, Operation operation);
  void showError(const std::exception& error);
  void dismissMessages();
  void acknowledgeConflictedCopies();
  void acknowledgeMovedOwnText();

  // Typing a different text hides a success message; the same text again changes nothing.
  void setUrlDraft(const std::string& text) { setDraft(urlDraft_, text); }
  void setUsernameDraft(const std::string& text) { setDraft(usernameDraft_, text); }
  void setTokenDraft(const std::string& text) { setDraft(tokenDraft_, text); }

  const std::optional<wrenfold_core::SyncStatus>& status() const { return status_; }
  bool isBusy() const { return isBusy_; }
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  const std::optional<wrenfold_core::SyncError>& errorKind() const { return errorKind_; }
  const std::optional<std::string>& successMessage() const { return successMessage_; }
  const std::vector<std::string>& conflictedCopies() const { return conflictedCopies_; }
  const std::vector<std::string>& lastPullUpdated() const { return lastPullUpdated_; }
  // Copies a pull brought in that hold what this device had written in their note (which now
  // shows another device's text), until acknowledged; paths below the workspace root.
  const std::vector<std::string>& movedOwnText() const { return movedOwnText_; }
  const std::string& urlDraft() const { return urlDraft_; }
  const std::string& usernameDraft() const { return usernameDraft_; }
  const std::string& tokenDraft() const { return tokenDraft_; }
  bool hasStoredToken() const { return hasStoredToken_; }
  // The workspace's history is encrypted (here or on another device) and this device's keyring
  // holds no code for it: syncing waits for the recovery code.
  bool isLocked() const { return locked_; }
  void refreshLocked();
  // The state the window's encryption has just read for `root`: taken as it is, not read again
  // (that read walks every history of the workspace on this thread).
  void followEncryption(const std::string& root, const wrenfold_core::WorkspaceCryptoStatus& crypto);
  const std::optional<std::string>& workspaceRoot() const { return root_; }
  wrenfold_core::WrenCoreProtocol& core() const { return *services_.core; }
  const std::shared_ptr<wrenfold_core::WrenCoreProtocol>& sharedCore() const { return services_.core; }

  bool errorIsAuthFailure() const {
    return errorMessage_ && errorKind_ == wrenfold_core::SyncError::authFailed;
  }
  // A remote is stored for the workspace (one never synced counts).
  bool hasConfiguredRemote() const { return status_ && status_->state != wrenfold_core::SyncState::noRemote; }

  // One notice per change of any field.
  sigc::signal<void()> changed;
  // After a pull's lists arrived: the workspace's files may have changed.
  sigc::signal<void()> pulled;

 private:
  explicit SyncModel(SyncModelServices services) : services_(std::move(services)) {}
  void setDraft(std::string& field, const std::string& text);
  void setStatusState(wrenfold_core::SyncState state);
  void showFailure(std::exception_ptr failure);
  void applyPull(const wrenfold_core::PullResult& pull);
  void endRun();
  // No status (none to read, or unreadable) locks nothing.
  void setLocked(const std::optional<wrenfold_core::WorkspaceCryptoStatus>& crypto);

  SyncModelServices services_;
  std::optional<std::string> root_;
  std::optional<wrenfold_core::SyncStatus> status_;
  bool isBusy_ = false;
  std::optional<std::string> errorMessage_;
  std::optional<wrenfold_core::SyncError> errorKind_;
  std::optional<std::string> successMessage_;
  std::vector<std::string> conflictedCopies_, lastPullUpdated_, movedOwnText_;
  std::string urlDraft_, usernameDraft_, tokenDraft_;
  bool hasStoredToken_ = false;
  bool locked_ = false;
  // A workspace change makes every run of the old one stale: it applies nothing, but still ends.
  LatestRequest runs_;
};

}  // namespace wren::app

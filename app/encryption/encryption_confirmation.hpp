// What the confirmation before encrypting a workspace says, and the order of its steps: nothing
// is enabled until the sheet has gone, and only when the user confirmed and the window still has
// a workspace; the timelines reload after it, so they show the sealed history.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct EncryptionConfirmationText {
  std::string explanation;
  std::optional<std::string> caption;        // only when existing versions are re-encrypted
  std::optional<std::string> pushedWarning;  // only when the workspace was already pushed
};

EncryptionConfirmationText encryptionConfirmationText(const wrenfold_core::EncryptionPreflight& preflight);

struct EncryptionConfirmationSteps {
  std::function<void()> dismissPreflight;
  // The window's workspace as it is now.
  std::function<std::optional<std::string>()> workspaceRoot;
  std::function<void(const std::string& root)> enable;
  std::function<void(const std::string& root)> reloadFileHistory;
  std::function<void(const std::string& root)> reloadWorkspaceHistory;
};

class EncryptionConfirmationFlow {
 public:
  explicit EncryptionConfirmationFlow(EncryptionConfirmationSteps steps) : steps_(std::move(steps)) {}

  // "Cancel", Escape or any other way the sheet is put away without a confirmation.
  void cancel() { steps_.dismissPreflight(); }
  void confirm() {
    confirmed_ = true;
    steps_.dismissPreflight();
  }
  // The sheet is gone, however it went.
  void sheetClosed();

 private:
  EncryptionConfirmationSteps steps_;
  bool confirmed_ = false;
};

}  // namespace wren::app

/*
 * Turns a preflight into the sheet's wording and holds a confirmation back until the sheet has
 * closed. confirm() only sets a flag and dismisses; sheetClosed() consumes the flag, then calls
 * the injected steps in order.
 */
#include "encryption/encryption_confirmation.hpp"

namespace wren::app {

EncryptionConfirmationText encryptionConfirmationText(const wrenfold_core::EncryptionPreflight& preflight) {
  EncryptionConfirmationText text;
  const uint32_t count = preflight.versionsToReseal;
  if (count == 0) {
    text.explanation =
        "Everything saved from now on will be encrypted before it reaches your remote. Your notes on disk are not "
        "touched \u2014 they stay plain Markdown.";
  } else {
    text.explanation = "Your existing history will be re-encrypted too \u2014 " + std::to_string(count) + " saved " +
                       (count == 1 ? "version" : "versions") +
                       ". Without this, versions saved before now would stay readable to anyone who got hold of "
                       "your remote.";
    text.caption =
        "This can't be undone, and it takes a moment on a large workspace. Your notes on disk are not touched \u2014 "
        "they stay plain Markdown.";
  }
  // Independent of the count: a pushed workspace with nothing to reseal gets this warning but no
  // caption.
  if (preflight.alreadyPushed) {
    text.pushedWarning =
        "You've already synced this workspace. The next sync replaces the history on your remote with the encrypted "
        "one, and other devices need the recovery code from then on. Your host may keep the old readable versions in "
        "its storage for a while; to be sure they are gone, delete the repository on your host and sync again.";
  }
  return text;
}

void EncryptionConfirmationFlow::sheetClosed() {
  if (!confirmed_) return;
  // Cleared before the workspace check, so a confirmation without a workspace is dropped, not kept
  // for a later close, and a repeated close enables nothing.
  confirmed_ = false;
  // Asked once, after the close, so all three steps act on the same workspace.
  const auto root = steps_.workspaceRoot();
  if (!root) return;
  steps_.enable(*root);
  steps_.reloadFileHistory(*root);
  steps_.reloadWorkspaceHistory(*root);
}

}  // namespace wren::app

/*
 * Answers the merge page's messages, replying with scripts through send. Apply writes through the
 * document session and reports the new state to onApplied; a failure sends the page a message and
 * leaves the merge open. Refresh replaces merge_, so a later apply is checked against the text and
 * disk hash of the new session.
 */
#include "merge/merge_window_model.hpp"

#include "support/error_text.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;

MergeWindowModel::MergeWindowModel(std::shared_ptr<core::DocumentSession> session, std::string heading,
                                   core::MergeSession merge)
    : documentSession_(std::move(session)), heading_(std::move(heading)), merge_(std::move(merge)) {}

void MergeWindowModel::handleMessage(const MergePageMessage& message) {
  // Throws std::bad_weak_ptr unless a shared_ptr already owns the model.
  const auto keepAlive = shared_from_this();
  // An apply or error without its text matches no branch and is ignored, as is an unknown type.
  if (message.type == "apply" && message.text) {
    apply(*message.text);
  } else if (message.type == "cancel") {
    onCancelled();
  } else if (message.type == "refresh") {
    refresh();
  } else if (message.type == "error" && message.text) {
    Log::merge.error("merge page: " + *message.text);
  }
}

void MergeWindowModel::apply(const std::string& result) {
  // The core writes whatever it is given: a text typed into the window meanwhile is checked here.
  if (documentSession_->getDocumentState().content != merge_.yours) {
    applyFailed("Your document changed while this window was open. Cancel and try again.", false);
    return;
  }
  core::DocumentState state;
  try {
    state = documentSession_->finishOutsideChangeMerge(result, merge_.diskSha256);
  } catch (const core::WrenError& error) {
    // Of the failures, this one offers the page a refresh, since a new session can pick up the
    // newer disk version.
    if (std::holds_alternative<core::WrenError::FileChangedOnDisk>(error.value())) {
      applyFailed("The file changed on disk again.", true);
    } else {
      applyFailed(failureMessage(error), false);
    }
    return;
  }
  // Outside the try, so an exception from the owner's handler is not reported as a failed write.
  onApplied(state);
}

void MergeWindowModel::refresh() {
  try {
    // If this throws, the assignment does not happen and merge_ keeps the earlier session.
    merge_ = documentSession_->beginOutsideChangeMerge();
  } catch (const core::WrenError& error) {
    if (std::holds_alternative<core::WrenError::NothingToMerge>(error.value())) {
      applyFailed(
          "The file on disk now matches your last save, so there is nothing left to merge. Cancel to go back.",
          false);
    } else {
      applyFailed(failureMessage(error), false);
    }
    return;
  }
  send(core::buildMergeSetSessionJs(merge_));
}

std::string MergeWindowModel::failureMessage(const core::WrenError& error) {
  return "The merge could not be applied: " + errorSentence(error);
}

void MergeWindowModel::applyFailed(const std::string& message, bool canRefresh) {
  send(core::buildMergeApplyFailedJs(message, canRefresh));
}

}  // namespace wren::app

/*
 * Keeps a record of what the diff page was last given and turns each wanted state into scripts for
 * the differences alone. update holds the state back until receive sees "ready"; from then on both
 * go through send, which compares with the record and brings it up to date.
 */
#include "pages/diff_page_sync.hpp"

#include "pages/page_message.hpp"

namespace wren::app {

namespace core = wrenfold_core;

// Seeding the record from `built` means a first update with equal values runs no script.
DiffPageSync::DiffPageSync(const DiffInputs& built, std::function<void(const std::string&)> evaluate,
                           std::function<void(const std::string&)> logError)
    : evaluate_(std::move(evaluate)),
      logError_(std::move(logError)),
      lastOld_(built.oldText),
      lastNew_(built.newText),
      lastTokens_(built.tokens),
      lastFontSize_(built.fontSize) {}

void DiffPageSync::update(const DiffInputs& wanted) {
  if (ready_) {
    send(wanted);
  } else {
    pending_ = wanted;
  }
}

void DiffPageSync::receive(JSCValue* body) {
  const auto type = stringField(body, "type");
  if (!type) return;
  if (*type == "ready") {
    ready_ = true;
    if (!pending_) return;
    // The state is moved out and cleared first, so hasPending() is already false while the scripts
    // run.
    const DiffInputs wanted = std::move(*pending_);
    pending_.reset();
    send(wanted);
  } else if (*type == "error") {
    if (const auto message = stringField(body, "message")) logError_("diff shell: " + *message);
  }
}

void DiffPageSync::send(const DiffInputs& wanted) {
  std::optional<std::string> left;
  std::optional<std::string> right;
  if (wanted.oldText != lastOld_) left = wanted.oldText;
  if (wanted.newText != lastNew_) right = wanted.newText;
  // If only the new text differs, `left` stays empty and one script carries `right`; if both
  // differ, one script carries both.
  if (left || right) {
    evaluate_(core::buildDiffSetTextsJs(left, right));
    lastOld_ = wanted.oldText;
    lastNew_ = wanted.newText;
  }
  if (!lastTokens_ || !(*lastTokens_ == wanted.tokens)) {
    evaluate_(core::buildDiffThemeJs(wanted.tokens));
    lastTokens_ = wanted.tokens;
  }
  // A NaN on either side compares unequal, so it is sent.
  if (!(lastFontSize_ == wanted.fontSize)) {
    evaluate_(core::buildDiffFontSizeJs(wanted.fontSize));
    lastFontSize_ = wanted.fontSize;
  }
}

}  // namespace wren::app

/*
 * Holds the feedback form's state and sends one draft at a time on a worker. The setters store a
 * value and emit changed, the core judges the draft, and submit() hands a copy of it to the worker
 * queue. The result comes back through sent(), which ends the sending and records either Sent or
 * Failed.
 */
#include "reports/feedback_model.hpp"

#include <sys/utsname.h>

#include "support/logger.hpp"
#include "support/off_main.hpp"
#include "support/text_trim.hpp"

namespace wren::app {
namespace core = wrenfold_core;

namespace {

constexpr const char* kNoReason = "Could not send that — please try again.";

bool isBlank(const std::string& text) { return trimWhitespace(text).empty(); }

}  // namespace

std::shared_ptr<FeedbackModel> FeedbackModel::create(FeedbackServices services) {
  return std::shared_ptr<FeedbackModel>(new FeedbackModel(std::move(services)));
}

std::string FeedbackModel::thisPlatform() {
  struct utsname names {};
  // A failed uname() still gives a usable name; with the release "6.8.0" the result is "Linux
  // 6.8.0".
  if (::uname(&names) != 0) return "Linux";
  return std::string("Linux ") + names.release;
}

void FeedbackModel::openFeedbackSheet() {
  message_.clear();
  contact_.clear();
  outcome_.reset();
  // A sending still in flight keeps "Send" off until it ends, so one feedback is never sent twice.
  showingSheet_ = true;
  changed.emit();
}

void FeedbackModel::setFeedbackEndpoint(const std::string& endpoint) {
  if (feedbackEndpoint_ == endpoint) return;
  feedbackEndpoint_ = endpoint;
  changed.emit();
}

void FeedbackModel::setShowingFeedbackSheet(bool showing) {
  if (showingSheet_ == showing) return;
  showingSheet_ = showing;
  changed.emit();
}

void FeedbackModel::setMessage(const std::string& message) {
  // Text equal to what is stored emits nothing, so a view that writes the model's text back on
  // changed does not loop.
  if (message_ == message) return;
  message_ = message;
  changed.emit();
}

void FeedbackModel::setContact(const std::string& contact) {
  if (contact_ == contact) return;
  contact_ = contact;
  changed.emit();
}

core::FeedbackDraft FeedbackModel::draft() const {
  return core::FeedbackDraft{message_, isBlank(contact_) ? std::nullopt : std::optional<std::string>(contact_),
                             services_.appVersion, services_.platform};
}

core::FeedbackValidation FeedbackModel::validation() const { return services_.core->validateFeedback(draft()); }

std::optional<std::string> FeedbackModel::validationMessage() const {
  // A blank message gets no remark here, though the core still judges the draft when submit()
  // asks.
  if (isBlank(message_)) return std::nullopt;
  return validation().message;
}

void FeedbackModel::submit() {
  if (!validation().canSend || isSending_) return;
  isSending_ = true;
  outcome_.reset();
  changed.emit();
  // The draft is copied now, so typing during the sending does not alter what goes out.
  runEveryOffMain(
      services_.userInitiated, services_.main, shared_from_this(),
      [core = services_.core, draft = draft()] { return core->submitFeedback(draft); },
      [](FeedbackModel& self, const core::FeedbackSubmitResult& result) { self.sent(result); }, IfOwnerGone::skipWork);
}

void FeedbackModel::sent(const core::FeedbackSubmitResult& result) {
  isSending_ = false;
  if (result.success) {
    outcome_ = Sent{result.duplicate};
  } else {
    // The stock sentence is used only when the core gives no message at all.
    const std::string text = result.errorMessage.value_or(kNoReason);
    Log::editor.error("Feedback submit failed: " + text);
    outcome_ = Failed{text};
  }
  changed.emit();
}

}  // namespace wren::app

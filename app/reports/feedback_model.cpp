#include "reports/feedback_model.hpp"

#include <sys/utsname.h>

#include "support/logger.hpp"

namespace wren::app {
namespace core = wrenfold_core;

namespace {

constexpr const char* kNoReason = "Could not send that — please try again.";

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

}  // namespace

std::shared_ptr<FeedbackModel> FeedbackModel::create(FeedbackServices services) {
  return std::shared_ptr<FeedbackModel>(new FeedbackModel(std::move(services)));
}

std::string FeedbackModel::thisPlatform() {
  struct utsname names {};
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
  if (isBlank(message_)) return std::nullopt;
  return validation().message;
}

void FeedbackModel::submit() {
  if (!validation().canSend || isSending_) return;
  isSending_ = true;
  outcome_.reset();
  changed.emit();
  std::weak_ptr<FeedbackModel> weak = shared_from_this();
  auto core = services_.core;
  MainQueue& main = services_.main;
  services_.userInitiated.submit([weak, core, &main, draft = draft()] {
    if (weak.expired()) return;
    core::FeedbackSubmitResult result = core->submitFeedback(draft);
    main.post([weak, result = std::move(result)] {
      auto self = weak.lock();
      if (!self) return;
      self->isSending_ = false;
      if (result.success) {
        self->outcome_ = Sent{result.duplicate};
      } else {
        const std::string text = result.errorMessage.value_or(kNoReason);
        Log::editor.error("Feedback submit failed: " + text);
        self->outcome_ = Failed{text};
      }
      self->changed.emit();
    });
  });
}

}  // namespace wren::app

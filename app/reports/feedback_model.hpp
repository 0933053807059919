// The process's feedback form model: the message and optional contact the user types, the core's
// verdict on the draft, and one sending at a time off the main thread with its outcome. Used on
// the main thread.
#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct FeedbackServices {
  std::shared_ptr<wrenfold_core::WrenCoreProtocol> core;
  MainQueue& main;
  WorkerQueue& userInitiated;
  std::string appVersion;  // "unknown" when the build does not say
  std::string platform;    // "Linux " and the system's own description
};

class FeedbackModel : public std::enable_shared_from_this<FeedbackModel> {
 public:
  struct Sent {
    bool duplicate = false;
    bool operator==(const Sent&) const = default;
  };
  struct Failed {
    std::string text;
    bool operator==(const Failed&) const = default;
  };
  using Outcome = std::variant<Sent, Failed>;

  static std::shared_ptr<FeedbackModel> create(FeedbackServices services);
  // "Linux" and the running system's name and version, as the form reports the platform.
  static std::string thisPlatform();

  // The menu's "Send Feedback...": always opens an empty form; one still sending stays so.
  void openFeedbackSheet();
  // The endpoint preference as the settings edit it; sending goes where the stored preferences say.
  void setFeedbackEndpoint(const std::string& endpoint);
  const std::string& feedbackEndpoint() const { return feedbackEndpoint_; }
  void setShowingFeedbackSheet(bool showing);
  void setMessage(const std::string& message);
  void setContact(const std::string& contact);
  // The message as typed; the contact only when it holds more than white space.
  wrenfold_core::FeedbackDraft draft() const;
  wrenfold_core::FeedbackValidation validation() const;
  // The core's remark on a message that is not blank.
  std::optional<std::string> validationMessage() const;
  // Sends the draft unless the core refuses it or a sending runs.
  void submit();

  bool showingFeedbackSheet() const { return showingSheet_; }
  const std::string& message() const { return message_; }
  const std::string& contact() const { return contact_; }
  bool isSending() const { return isSending_; }
  const std::optional<Outcome>& outcome() const { return outcome_; }

  sigc::signal<void()> changed;

 private:
  explicit FeedbackModel(FeedbackServices services) : services_(std::move(services)) {}
  void sent(const wrenfold_core::FeedbackSubmitResult& result);

  FeedbackServices services_;
  std::string feedbackEndpoint_;
  bool showingSheet_ = false;
  std::string message_;
  std::string contact_;
  bool isSending_ = false;
  std::optional<Outcome> outcome_;
};

}  // namespace wren::app

// Feedback: the draft the user writes, the JSON body sent for it, and the service's answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wren::feedback {

struct FeedbackDraft {
  std::string body;
  std::optional<std::string> contact;
  std::optional<std::string> app_version;
  std::optional<std::string> platform;

  friend bool operator==(const FeedbackDraft&, const FeedbackDraft&) = default;
};

// The answer to an accepted submission.
struct FeedbackOk {
  std::optional<std::string> feedback_id;
  bool duplicate = false;

  friend bool operator==(const FeedbackOk&, const FeedbackOk&) = default;
};

// The answer to a refused submission.
struct FeedbackError {
  std::optional<std::string> error;

  friend bool operator==(const FeedbackError&, const FeedbackError&) = default;
};

// Compact JSON: "source" "app", the trimmed body, then each optional field cleaned (line
// breaks to spaces, trimmed) and left out when absent or empty.
std::string wire_body(const FeedbackDraft& draft);

// Both throw WrenError (JsonError) with the reader's message.
FeedbackOk read_feedback_ok_json(std::string_view text);
FeedbackError read_feedback_error_json(std::string_view text);

}  // namespace wren::feedback

// Feedback: the draft the user writes, its validation (run on every keystroke), the JSON body
// sent for it, and the service's answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wren::feedback {

struct FeedbackDraft {
  std::string body;
  std::optional<std::string> contact;
  std::optional<std::string> app_version;
  std::optional<std::string> platform;

  friend bool operator==(const FeedbackDraft&, const FeedbackDraft&) = default;
};

inline constexpr uint32_t character_limit = 8000;

// `message` is present exactly when `can_send` is false. Counts are UTF-16 code units of the
// trimmed body.
struct FeedbackValidation {
  bool can_send = false;
  std::optional<std::string> message;
  uint32_t character_count = 0;
  uint32_t character_limit = feedback::character_limit;

  friend bool operator==(const FeedbackValidation&, const FeedbackValidation&) = default;
};

// `error_message` is present exactly when `success` is false; a duplicate is a success.
struct FeedbackSubmitResult {
  bool success = false;
  bool duplicate = false;
  std::optional<std::string> feedback_id;
  std::optional<std::string> error_message;
  bool operator==(const FeedbackSubmitResult&) const = default;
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

// UTF-16 code units: a character outside the Basic Multilingual Plane counts two.
uint32_t count_characters(std::string_view text);

// Line breaks become spaces, white space is trimmed, and an empty result is absent.
std::optional<std::string> clean_optional_field(const std::optional<std::string>& field);

struct WireBody {
  // Compact JSON: "source" "app", the trimmed body, then each cleaned optional field, left
  // out when absent.
  std::string text;
  std::string trimmed_body;
};
WireBody wire_body(const FeedbackDraft& draft);

// A link's byte range in the trimmed body.
struct LinkSpan {
  size_t start = 0;
  size_t end = 0;
  bool operator==(const LinkSpan&) const = default;
};
// The links of a trimmed body: "https://", "http://" or "www." not glued to a word before it,
// each running to the next white space. Prefixes match in any case.
std::vector<LinkSpan> find_links(std::string_view trimmed_body);

// The service's own rules, in its order, with its wording; never fails.
FeedbackValidation validate_feedback(const FeedbackDraft& draft);

// Validates the draft and posts its wire body to the trimmed endpoint, waiting for the answer;
// every outcome is in the result. `timeout` bounds the whole request.
FeedbackSubmitResult send_feedback(const std::string& endpoint, const FeedbackDraft& draft,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(15));

// Both throw WrenError (JsonError) with the reader's message.
FeedbackOk read_feedback_ok_json(std::string_view text);
FeedbackError read_feedback_error_json(std::string_view text);

}  // namespace wren::feedback

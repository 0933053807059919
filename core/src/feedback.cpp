#include "feedback.hpp"

#include "json/record.hpp"
#include "unicode.hpp"

namespace wren::feedback {
namespace {

// What goes over the wire for a draft.
struct WireBody {
  std::string source = "app";
  std::string body;
  std::optional<std::string> contact;
  std::optional<std::string> app_version;
  std::optional<std::string> platform;
};

std::optional<std::string> cleaned(const std::optional<std::string>& field) {
  if (!field) return std::nullopt;
  std::string text = *field;
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::string trimmed(unicode::trim(text));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace
}  // namespace wren::feedback

WREN_JSON_RECORD(wren::feedback::WireBody, "WireBody", field("source", &T::source),
                 field("body", &T::body), field("contact", &T::contact, flag::omit_absent),
                 field("app_version", &T::app_version, flag::omit_absent),
                 field("platform", &T::platform, flag::omit_absent));
WREN_JSON_RECORD(wren::feedback::FeedbackOk, "FeedbackOk", field("feedback_id", &T::feedback_id),
                 field("duplicate", &T::duplicate, flag::defaulted));
WREN_JSON_RECORD(wren::feedback::FeedbackError, "FeedbackError", field("error", &T::error));

namespace wren::feedback {

std::string wire_body(const FeedbackDraft& draft) {
  WireBody wire;
  wire.body = std::string(unicode::trim(draft.body));
  wire.contact = cleaned(draft.contact);
  wire.app_version = cleaned(draft.app_version);
  wire.platform = cleaned(draft.platform);
  return json::encode(wire);
}

FeedbackOk read_feedback_ok_json(std::string_view text) { return json::decode<FeedbackOk>(text); }

FeedbackError read_feedback_error_json(std::string_view text) {
  return json::decode<FeedbackError>(text);
}

}  // namespace wren::feedback

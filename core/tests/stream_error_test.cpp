/*
 * Checks how an HTTP failure from an AI provider becomes an error kind and a sentence for the
 * user, and what the chat client sends and waits for. The classification tests call one function
 * with status, body and, in the second table, whether a key was sent and to which address.
 * Expected texts are compared whole, so a wording change in the core has to be repeated here.
 */
#include <gtest/gtest.h>

#include "ai/mod.hpp"
#include "ai/openai_client.hpp"
#include "log.hpp"

namespace wren::ai {
namespace {

constexpr const char* missing_key_sentence = "This provider requires an API key. Add one in Settings.";

TEST(AiStreamError, FromHttpClassifies) {
  struct Case {
    uint16_t status;
    std::string status_text, body;
    AiStreamError expected;
  };
  // Order of the checks matters: 401 and 403 mean a key problem whatever the body says, and the
  // phrase "authorization header" in any letter case means the same even for a 429, ahead of the
  // rate limit. An empty body leaves out the colon, while a body of one space is kept as it is,
  // which gives the two spaces at the end.
  for (const auto& c : std::vector<Case>{
           {401, "401 Unauthorized", "bad key", {AiErrorKind::MissingOrInvalidKey, missing_key_sentence}},
           {403, "403 Forbidden", "whatever", {AiErrorKind::MissingOrInvalidKey, missing_key_sentence}},
           {400, "400 Bad Request", R"({"error":"Missing Authorization Header"})",
            {AiErrorKind::MissingOrInvalidKey, missing_key_sentence}},
           {429, "429 Too Many Requests", "AUTHORIZATION HEADER invalid",
            {AiErrorKind::MissingOrInvalidKey, missing_key_sentence}},
           {429, "429 Too Many Requests", "", {AiErrorKind::RateLimited, "HTTP Error 429 Too Many Requests"}},
           {429, "429 Too Many Requests", " ", {AiErrorKind::RateLimited, "HTTP Error 429 Too Many Requests:  "}},
           {500, "500 Internal Server Error", "boom",
            {AiErrorKind::Other, "HTTP Error 500 Internal Server Error: boom"}},
       }) {
    EXPECT_EQ(AiStreamError::from_http(c.status, c.status_text, c.body), c.expected) << c.body;
  }
  // The length is fixed separately, so the constant cannot be edited along with the core's text
  // unnoticed.
  EXPECT_EQ(std::string(missing_key_sentence).size(), 55u);
}

// What the request carried and where it went, and what a JSON error body says for itself.
TEST(AiStreamError, FromHttpSaysWhatTheProviderSaidAndWhereItWasAsked) {
  struct Case {
    uint16_t status;
    std::string status_text, body;
    bool carried_key;
    std::string url;
    AiStreamError expected;
  };
  // A refused request that carried a key asks the user to check it, and one without asks to add
  // it. The message of a JSON body is taken from error.message or from a top-level message;
  // {"error":{"code":7}} has neither, so the raw body is shown. A 404 with a known address names
  // that address.
  for (const auto& c : std::vector<Case>{
           {401, "401 Unauthorized", "bad key", true, "",
            {AiErrorKind::MissingOrInvalidKey, "The provider refused the API key. Check the key in Settings."}},
           {400, "400 Bad Request", R"({"error":"Missing Authorization Header"})", false, "",
            {AiErrorKind::MissingOrInvalidKey, missing_key_sentence}},
           {400, "400 Bad Request", R"({"error":{"message":"Unknown model","type":"invalid_request"}})", true, "",
            {AiErrorKind::Other, "HTTP Error 400 Bad Request: Unknown model"}},
           {500, "500 Internal Server Error", R"({"message":"overloaded"})", false, "",
            {AiErrorKind::Other, "HTTP Error 500 Internal Server Error: overloaded"}},
           {500, "500 Internal Server Error", R"({"error":{"code":7}})", false, "",
            {AiErrorKind::Other, R"(HTTP Error 500 Internal Server Error: {"error":{"code":7}})"}},
           {404, "404 Not Found", "", false, "http://h/v1",
            {AiErrorKind::Other,
             "HTTP Error 404 Not Found (nothing answers at http://h/v1; check the endpoint URL in Settings)"}},
       }) {
    EXPECT_EQ(AiStreamError::from_http(c.status, c.status_text, c.body, c.carried_key, c.url), c.expected)
        << c.body;
  }
}

TEST(AiStreamError, RejectedKeyIsLogged) {
  // The capture is set up before the call so that it can see the warning; the returned error is
  // ignored because only the log line counts here.
  log::Capture capture;
  AiStreamError::from_http(400, "400 Bad Request", "no authorization header");
  EXPECT_TRUE(capture.contains(
      "warning wrenfold_core::ai: AI provider rejected the request; classifying as a missing or "
      "invalid key"));
}

TEST(OpenAiClient, RequestBodyAndFixedTexts) {
  using chat_history::ChatMessage;
  using chat_history::Role;
  std::vector<ChatMessage> messages = {{Role::System, "be \"brief\""}, {Role::User, "hi"},
                                       {Role::Assistant, "h\u00e9"}};
  // Keys come out in alphabetical order and without spaces. The accented letter sits in an
  // ordinary literal between two raw ones, because a raw literal would keep the escape as text;
  // the body must carry the character itself in UTF-8.
  EXPECT_EQ(openai_client::request_body(messages, "gpt-4o"),
            R"({"messages":[{"content":"be \"brief\"","role":"system"},{"content":"hi","role":"user"},)"
            R"({"content":"h)" "\u00e9" R"(","role":"assistant"}],"model":"gpt-4o","stream":true})");
  // No messages still gives an empty array, not a missing member.
  EXPECT_EQ(openai_client::request_body({}, "m"), R"({"messages":[],"model":"m","stream":true})");
  EXPECT_EQ(openai_client::idle_timeout_message("http://127.0.0.1:1/v1", 15),
            "No response from AI provider at http://127.0.0.1:1/v1 within 15s. Is it running?");
  // A default-built object holds the production limits, so changing a default must be matched
  // here.
  openai_client::StreamLimits limits;
  EXPECT_EQ(limits.idle, std::chrono::seconds(15));
  EXPECT_EQ(limits.poll, std::chrono::milliseconds(200));
  EXPECT_EQ(limits.max_error_body, 1024u * 1024u);
  EXPECT_EQ(limits.max_line, 16u * 1024u * 1024u);
}

}  // namespace
}  // namespace wren::ai

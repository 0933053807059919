/*
 * Runs send_feedback against local HTTP servers and checks the request that arrives, how each kind
 * of answer is turned into a FeedbackSubmitResult, and what happens when no answer arrives.
 * feedback_service looks the request path up in a fixed table, so a test selects an answer by its
 * URL. The refusal test depends on the server's record of requests: an empty record is the proof
 * that a check ran before any sending.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "feedback.hpp"
#include "recording_server.hpp"

namespace wren::feedback {
namespace {

using namespace std::chrono_literals;
using testing::RecordedRequest;
using testing::RecordingServer;

FeedbackDraft draft(std::string body) { return {std::move(body), std::nullopt, std::nullopt, std::nullopt}; }

// Answers by path: "/<status>" with the body after "?body=" left to the table below.
void feedback_service(const RecordedRequest& request, httplib::Response& response) {
  struct Answer {
    std::string path;
    int status;
    std::string body;
  };
  static const std::vector<Answer> answers = {
      {"/feedback", 201, R"({"feedback_id":"f-9","status":"stored"})"},
      {"/empty", 200, "{}"},
      {"/not-json", 200, "thanks!"},
      {"/duplicate", 200, R"({"duplicate": true, "feedback_id": "f-1"})"},
      {"/blank-error", 422, R"({"error":"   "})"},
      {"/real-error", 422, R"({"error":"please write your feedback in words"})"},
      {"/unavailable", 503, "<html>down</html>"},
  };
  // /stall is not in the table, so after the wait it falls through to the 404.
  if (request.target == "/stall") std::this_thread::sleep_for(2s);
  for (const auto& answer : answers) {
    if (request.target == answer.path) {
      response.status = answer.status;
      response.set_content(answer.body, "application/json");
      return;
    }
  }
  response.status = 404;
}

TEST(SendFeedback, PostsTheWireBodyAndReadsTheAnswers) {
  RecordingServer server(feedback_service);
  // Both the endpoint and the body come with white space around them; the request must still reach
  // /feedback and carry the body as abcd.
  auto result = send_feedback("  " + server.url("/feedback") + "\n", draft(" abcd "));
  EXPECT_EQ(result, (FeedbackSubmitResult{true, false, "f-9", std::nullopt}));
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/feedback");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("User-Agent"), "Wrenfold-Feedback/1.0");
  EXPECT_EQ(seen[0].count("Authorization"), 0u);
  // Unset optional fields are left out of the JSON, not sent as null.
  EXPECT_EQ(seen[0].body, R"({"source":"app","body":"abcd"})");

  struct Case {
    std::string path;
    FeedbackSubmitResult expected;
  };
  // The status alone decides success: a 200 whose body has no id, or is not JSON, still counts as
  // sent. For a failure the service's own error text is used if it is not blank; the spaces in
  // /blank-error and the HTML in /unavailable fall back to the status number.
  const std::vector<Case> cases = {
      {"/empty", {true, false, std::nullopt, std::nullopt}},
      {"/not-json", {true, false, std::nullopt, std::nullopt}},
      {"/duplicate", {true, true, "f-1", std::nullopt}},
      {"/blank-error", {false, false, std::nullopt, "Server returned HTTP 422"}},
      {"/real-error", {false, false, std::nullopt, "please write your feedback in words"}},
      {"/unavailable", {false, false, std::nullopt, "Server returned HTTP 503"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(send_feedback(server.url(c.path), draft("The export button does nothing.")), c.expected) << c.path;
  }
}

TEST(SendFeedback, RefusalsBeforeAnythingIsSent) {
  RecordingServer server(feedback_service);
  // The draft x is too short as well, so this message shows that the endpoint is checked first.
  EXPECT_EQ(send_feedback(" \t ", draft("x")).error_message, "No feedback endpoint configured.");
  EXPECT_EQ(send_feedback(server.url("/feedback"), draft("abc")),
            (FeedbackSubmitResult{false, false, std::nullopt, "please write a little more than that"}));
  EXPECT_TRUE(server.requests().empty());
}

TEST(SendFeedback, NetworkFailuresAndTheTimeLimit) {
  // The inner scope destroys the server while its URL is kept, which leaves an address where
  // nothing listens.
  std::string closed_url;
  {
    RecordingServer closed(feedback_service);
    closed_url = closed.url("/feedback");
  }
  auto refused = send_feedback(closed_url, draft("The export button does nothing."));
  EXPECT_FALSE(refused.success);
  EXPECT_TRUE(refused.error_message->starts_with("Network error: ")) << *refused.error_message;
  // Text that is no URL at all is reported the same way as a failed connection.
  auto not_a_url = send_feedback("feedback please", draft("The export button does nothing."));
  EXPECT_TRUE(not_a_url.error_message->starts_with("Network error: ")) << *not_a_url.error_message;

  RecordingServer slow(feedback_service);
  auto started = std::chrono::steady_clock::now();
  auto stalled = send_feedback(slow.url("/stall"), draft("The export button does nothing."), 200ms);
  // The stalled answer comes after 2 s, ten times the limit: a busy machine cannot blur the two.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_FALSE(stalled.success);
  EXPECT_TRUE(stalled.error_message->starts_with("Network error: ")) << *stalled.error_message;
}

}  // namespace
}  // namespace wren::feedback

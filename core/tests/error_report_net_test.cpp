/*
 * Sends one fixed report over real HTTP to a RecordingServer and compares both what the server
 * received and the ReportSubmitResult that came back. report_service picks its answer from the
 * request path, so a test chooses success, a 404 or a long delay by the URL it asks the server
 * for. Each test starts its own server, so no requests carry over between tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "error_report.hpp"
#include "recording_server.hpp"

namespace wren::error_report {
namespace {

using namespace std::chrono_literals;
using testing::RecordedRequest;
using testing::RecordingServer;

void report_service(const RecordedRequest& request, httplib::Response& response) {
  if (request.target == "/stall") std::this_thread::sleep_for(2s);
  response.status = request.target == "/reports" ? 201 : 404;
  // This is broken JSON: a sender that parsed the answer would fail on it even with status 201.
  response.set_content("{\"ignored\":", "application/json");
}

// The quotes and the line feed in the message exercise JSON escaping, and the two empty optionals
// must appear as null rather than be left out.
ErrorReport sample() {
  return {"wren-18bcfe56800", 1700000000, "IoError", "disk \"full\"\n", std::nullopt, "1.2.0",
          "Debian 12", std::nullopt, "core"};
}

TEST(SendReport, PostsTheCompactFormAndReadsOnlyTheStatus) {
  RecordingServer server(report_service);
  EXPECT_EQ(send_report(server.url("/reports"), sample()), (ReportSubmitResult{true, std::nullopt}));
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/reports");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("User-Agent"), "Wrenfold-ErrorReporter/1.0");
  EXPECT_EQ(seen[0].body,
            R"({"report_id":"wren-18bcfe56800","timestamp_unix":1700000000,"error_type":"IoError",)"
            R"("error_message":"disk \"full\"\n","stack_trace":null,"app_version":"1.2.0",)"
            R"("os_info":"Debian 12","user_description":null,"component":"core"})");

  EXPECT_EQ(send_report(server.url("/elsewhere"), sample()),
            (ReportSubmitResult{false, "Server returned HTTP 404"}));
}

TEST(SendReport, Failures) {
  EXPECT_EQ(send_report("", sample()), (ReportSubmitResult{false, "No telemetry endpoint configured."}));
  // Spaces are not treated like the empty endpoint: they get as far as the HTTP attempt and fail
  // there.
  auto spaces = send_report("   ", sample());
  EXPECT_FALSE(spaces.success);
  EXPECT_TRUE(spaces.error_message->starts_with("Network error: ")) << *spaces.error_message;

  RecordingServer slow(report_service);
  auto started = std::chrono::steady_clock::now();
  auto stalled = send_report(slow.url("/stall"), sample(), 200ms);
  // The stalled answer comes after 2 s, ten times the limit: a busy machine cannot blur the two.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_TRUE(stalled.error_message->starts_with("Network error: ")) << *stalled.error_message;
}

}  // namespace
}  // namespace wren::error_report

// The calls that wait on the network, through the C header, against loopback services: model
// listing, feedback and error-report submission.
#include <gtest/gtest.h>

#include "ffi_core_fixture.hpp"
#include "recording_server.hpp"

namespace wren::testing {
namespace {

// Answers the core's requests by path: a model list for /v1/models, 201 for the feedback and
// report paths, and 500 for the rest. The model ids are sent as zeta then alpha, so a sorted
// result must come from the core's own ordering.
void services(const RecordedRequest& request, httplib::Response& response) {
  if (request.target == "/v1/models") {
    response.set_content(R"({"data":[{"id":"zeta"},{"id":"alpha"}]})", "application/json");
  } else if (request.target == "/feedback") {
    response.status = 201;
    response.set_content(R"({"feedback_id":"f-9"})", "application/json");
  } else if (request.target == "/reports") {
    response.status = 201;
  } else {
    response.status = 500;
  }
}

class FfiNetworkCallsTest : public FfiCoreTest {
 protected:
  RecordingServer server{services};
};

TEST_F(FfiNetworkCallsTest, ModelListing) {
  // The core is given the chat address and has to derive the models address from it:
  // /v1/chat/completions must lead to /v1/models, the one path that answers with a list.
  auto listed = [&](const std::string& path) {
    return wrenfold_core_fn_method_wrencore_list_models(core(), buffer_of("openai"), buffer_of(server.url(path)),
                                                        lowered_optional("sk-1"), &status_);
  };
  const std::vector<std::string> expected{"alpha", "zeta"};
  EXPECT_EQ(ok(listed("/v1/chat/completions")), wire(expected, [](ffi::Writer& w, const std::vector<std::string>& v) {
              ffi::write_sequence(w, v, ffi::write_string);
            }));
  EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer sk-1");

  // The path derived from this address matches no route, so the server's 500 has to come back as a
  // declared error.
  take_bytes(listed("/broken/chat/completions"));
  const std::string error = declared_error();
  EXPECT_EQ(hex(error.substr(0, 4)), "00 00 00 03");  // Generic, with the reason
  // The key went out with the request, but it must not turn up in a text that may be shown or
  // logged.
  EXPECT_EQ(error.find("sk-1"), std::string::npos);
}

TEST_F(FfiNetworkCallsTest, FeedbackAndErrorReportsGoToTheirEndpoints) {
  auto prefs = facade().get_preferences();
  // The submit calls read their endpoints from the saved preferences, so these must be stored
  // first. A report also needs the prompt flag, without which it is refused unsent.
  prefs.feedback_endpoint = server.url("/feedback");
  prefs.telemetry_prompt_enabled = true;
  prefs.telemetry_endpoint = server.url("/reports");
  facade().save_preferences(prefs);

  ffi::Writer draft;
  ffi::write_string(draft, "Lovely editor.");
  for (int i = 0; i < 3; ++i) draft.put_u8(0);  // contact, app version and platform absent
  EXPECT_EQ(ok(wrenfold_core_fn_method_wrencore_submit_feedback(core(), buffer_of(take_bytes(draft.release())), &status_)),
            wire(feedback::FeedbackSubmitResult{true, false, "f-9", std::nullopt},
                 ffi::codec::write_FeedbackSubmitResult));

  const error_report::ErrorReport report{"wren-1", 1700000000, "IoError", "disk full", std::nullopt, "1.2.0",
                                         "Debian 12", std::nullopt, "core"};
  EXPECT_EQ(ok(wrenfold_core_fn_method_wrencore_submit_error_report(
                core(), lowered(report, ffi::codec::write_ErrorReport), &status_)),
            wire(error_report::ReportSubmitResult{true, std::nullopt}, ffi::codec::write_ReportSubmitResult));

  const auto seen = server.requests();
  // An assertion, because the lines below index both requests and must not run on a shorter list.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].body.find("Lovely editor."), std::string::npos);
  EXPECT_EQ(seen[1].body, error_report::write_error_report_json(report));
}

}  // namespace
}  // namespace wren::testing

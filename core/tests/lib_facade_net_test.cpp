// The facade's network calls through a real core: publishing the open document to the Ghost
// stand-in, and feedback and error reports sent to a recording loopback server.
#include <gtest/gtest.h>

#include "ghost_site.hpp"
#include "git_fixture.hpp"
#include "json/value.hpp"
#include "lib.hpp"
#include "recording_server.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

using testing::generic_message;
using testing::GhostSite;
using testing::RecordedRequest;
using testing::RecordingServer;
using testing::TempDir;

struct Core {
  TempDir dir;
  WrenCore core = WrenCore::new_(dir.str());

  // Loads the stored preferences, changes them and saves the whole set, so settings the caller
  // does not touch keep their values.
  void change_prefs(const std::function<void(preferences::UserPreferences&)>& change) const {
    auto p = core.get_preferences();
    change(p);
    core.save_preferences(p);
  }
};

// Reads one field of the first entry in the request's "posts" array. The body must be JSON with
// such an entry, and the key must name a string field, since the lookups are not checked.
std::string post_member(const RecordedRequest& request, const char* key) {
  auto body = json::Value::parse(request.body);
  const auto& post = body.find("posts")->get_if<json::Value::Array>()->front();
  return std::string(*post.find(key)->get_if<json::Value::String>());
}

TEST(PublishCurrentDocument, AnUnknownProfileSendsNothing) {
  Core c;
  GhostSite site;
  c.core.add_publishing_profile(site.profile());
  EXPECT_EQ(generic_message([&] { c.core.publish_current_document("x", testing::ghost_api_key); }),
            "Publishing profile 'x' not found");
  // The profile is looked up before anything goes out, so a wrong id costs no request.
  EXPECT_TRUE(site.server.requests().empty());
}

TEST(PublishCurrentDocument, TitledByTheFileNameWithUnsavedEditsAndSignedByThePassedKey) {
  Core c;
  GhostSite site;
  c.core.add_publishing_profile(site.profile(false));

  // No file has been opened, so there is no name to take a title from and the post is called
  // "Untitled".
  c.core.set_content("An *untitled* note");
  auto untitled = c.core.publish_current_document("p", testing::ghost_api_key);
  EXPECT_EQ(untitled, (publishing::PublishResult{true, "https://blog.example/hello/", std::nullopt}));
  // An assertion, because the next line indexes the first request.
  ASSERT_EQ(site.server.requests().size(), 1u);
  EXPECT_EQ(post_member(site.server.requests()[0], "title"), "Untitled");

  const std::string path = c.dir.write("notes/trip.md", "saved text");
  c.core.open_file(path);
  // The file on disk still says "saved text", so the HTML checked below can only come from the
  // open document.
  c.core.set_content("unsaved *edit*");
  ASSERT_TRUE(c.core.publish_current_document("p", testing::ghost_api_key).success);
  auto sent = site.server.requests().back();
  EXPECT_TRUE(testing::ghost_token_is_valid(sent.header("Authorization")));
  // The title is the file name without folder or extension: "notes/trip.md" gives "trip".
  EXPECT_EQ(post_member(sent, "title"), "trip");
  EXPECT_EQ(post_member(sent, "status"), "published");
  EXPECT_NE(post_member(sent, "html").find("unsaved <em>edit</em>"), std::string::npos);
  EXPECT_TRUE(c.core.get_document_state().is_dirty) << "publishing is not a save";

  // The same shape as a real key, an id and a hex secret around a colon, but not the site's own.
  // The request is sent and refused, and the 401 comes back in the result and not as an exception.
  auto wrong_key = c.core.publish_current_document("p", "key-7:" + std::string(64, '1'));
  EXPECT_FALSE(wrong_key.success);
  EXPECT_NE(wrong_key.error_message->find("401"), std::string::npos) << *wrong_key.error_message;
}

// Answers with the same body on both routes but with different codes, 200 for feedback and 201 for
// the rest, so the report test also shows that 201 counts as success.
void accept(const RecordedRequest& request, httplib::Response& response) {
  response.status = request.target == "/feedback" ? 200 : 201;
  response.set_content(R"({"feedback_id":"f-1","duplicate":false})", "application/json");
}

TEST(FacadeSubmissions, ReportsGoOutOnlyWithTelemetryOnAndFeedbackWhateverItSays) {
  Core c;
  RecordingServer server(accept);
  auto report = c.core.create_error_report("Panic", "m", std::nullopt, "1.0", "Linux", std::nullopt, "core");
  c.change_prefs([&](auto& p) {
    p.telemetry_prompt_enabled = false;
    p.telemetry_endpoint = server.url("/reports");
    p.feedback_endpoint = server.url("/feedback");
  });
  // The endpoint is already set, so the telemetry switch alone stops the report.
  EXPECT_FALSE(c.core.submit_error_report(report).success);
  EXPECT_TRUE(server.requests().empty());

  // Telemetry is still off here: feedback is sent by the user's own act and does not depend on the
  // switch.
  auto feedback = c.core.submit_feedback({"The graph view is lovely.", std::nullopt, "1.0", "Linux"});
  EXPECT_TRUE(feedback.success) << feedback.error_message.value_or("");
  EXPECT_EQ(feedback.feedback_id, "f-1");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/feedback");

  c.change_prefs([](auto& p) { p.telemetry_prompt_enabled = true; });
  EXPECT_EQ(c.core.submit_error_report(report), (error_report::ReportSubmitResult{true, std::nullopt}));
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].target, "/reports");
  // The report goes out in exactly the form the serializer gives, with nothing added on the way.
  EXPECT_EQ(server.requests()[1].body, error_report::write_error_report_json(report));
}

}  // namespace
}  // namespace wren

/*
 * Runs whole publishes against a local recording server and checks both the requests that arrive
 * and the result the caller gets. A publish signs a token, uploads each distinct SVG block, and
 * then sends one post whose HTML points at the uploaded images. A failure at any of these steps
 * ends the publish and comes back as text in the result's error_message. Site and publisher share
 * one fixed clock, because the site checks the token's issue time. The last test looks at the
 * request builders alone, without a server.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ghost_site.hpp"
#include "json/value.hpp"
#include "publishing/ghost.hpp"
#include "services.hpp"

namespace wren::publishing::ghost {
namespace {

using namespace std::chrono_literals;
using testing::RecordedRequest;
using testing::RecordingServer;

const std::string& api_key = testing::ghost_api_key;
constexpr int64_t fixed_issued_at = 1700000000;

bool token_is_valid(const std::optional<std::string>& authorization) {
  return testing::ghost_token_is_valid(authorization, fixed_issued_at);
}

// The site checks tokens against the fixed clock the publishes here run on.
struct GhostSite : testing::GhostSite {
  GhostSite() : testing::GhostSite(fixed_issued_at) {}
};

CitationContext no_bibliography() { return {std::nullopt, citations::CslStyle::Apa}; }

PublishOptions fixed_clock() {
  PublishOptions options;
  options.clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(fixed_issued_at)); };
  return options;
}

// A test that passes its own options should start from fixed_clock(); otherwise the token's issue
// time would not match the one the site checks for.
PublishResult publish_note(const GhostSite& site, const std::string& markdown, bool draft = true,
                           const std::string& key = api_key, PublishOptions options = fixed_clock()) {
  return publish(site.profile(draft), "Hello", markdown, key, no_bibliography(), options);
}

// The body must hold a non-empty "posts" array of objects. The parsed document is a temporary that
// ends with this statement, so the post is returned by value.
json::Value post_of(const RecordedRequest& request) {
  return *json::Value::parse(request.body).find("posts")->get_if<json::Value::Array>()->front().get_if<json::Value::Object>();
}

// The key must be present and hold a string; the lookup is dereferenced without a check.
std::string member(const json::Value& object, const char* key) { return std::string(*object.find(key)->get_if<json::Value::String>()); }

// The title becomes the image's alt text. It holds an escaped "<" so that the tests notice if it
// is left unescaped or escaped twice in the HTML. The second picture has no title and gets the
// fallback "SVG image".
const std::string picture_one =
    "```svg\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2 2\"><title>1 &lt; 2</title></svg>\n```\n";
const std::string picture_two = "```svg\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 3 3\"/>\n```\n";

TEST(GhostPublish, ANoteWithoutPicturesIsOnePost) {
  GhostSite site;
  auto result = publish_note(site, "# Hi\n\nSome *text*.\n");
  EXPECT_EQ(result, (PublishResult{true, "https://blog.example/hello/", std::nullopt}));
  auto seen = site.server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_TRUE(token_is_valid(seen[0].header("Authorization")));
  // Checked on the raw text because member order matters here and a lookup in the parsed value
  // would not show it.
  EXPECT_EQ(seen[0].body.find("{\"posts\":[{\"html\":"), 0u) << seen[0].body;
  auto post = post_of(seen[0]);
  EXPECT_EQ(member(post, "status"), "draft");
  EXPECT_EQ(member(post, "title"), "Hello");
  EXPECT_NE(member(post, "html").find("<em>text</em>"), std::string::npos);

  publish_note(site, "text", false);
  EXPECT_EQ(member(post_of(site.server.requests().back()), "status"), "published");
}

TEST(GhostPublish, EachDistinctPictureGoesUpOnceInDocumentOrder) {
  GhostSite site;
  // Three blocks but only two distinct pictures, so two uploads and one post are expected: three
  // requests.
  auto result = publish_note(site, picture_one + "\nbetween\n\n" + picture_two + "\n" + picture_one);
  ASSERT_TRUE(result.success) << result.error_message.value_or("");
  auto seen = site.server.requests();
  ASSERT_EQ(seen.size(), 3u);
  std::vector<std::string> boundaries;
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(token_is_valid(seen[i].header("Authorization")));
    std::string type = seen[i].header("Content-Type").value_or("");
    ASSERT_TRUE(type.starts_with("multipart/form-data; boundary=wren-")) << type;
    std::string boundary = type.substr(type.find('=') + 1);
    // "wren-" is 5 characters, which leaves 32 that vary from one upload to the next.
    EXPECT_EQ(boundary.size(), 37u);
    boundaries.push_back(boundary);
    const std::string& svg = i == 0 ? picture_one : picture_two;
    // Strips the fence to get the bare markup: 7 characters of opening line in front and 5 at the
    // end (newline, three backticks, newline), 12 in all.
    std::string markup = svg.substr(7, svg.size() - 12);
    // The test reads the file name out of the request, skipping the 10 characters of the search
    // text, and then rebuilds the entire body from it for an exact comparison.
    size_t name_at = seen[i].body.find("filename=\"") + 10;
    std::string name = seen[i].body.substr(name_at, seen[i].body.find('"', name_at) - name_at);
    EXPECT_TRUE(name.starts_with("svg-") && name.ends_with(".svg")) << name;
    EXPECT_EQ(seen[i].body, upload_body(boundary, name, markup));
  }
  EXPECT_NE(boundaries[0], boundaries[1]);

  std::string html = member(post_of(seen[2]), "html");
  // The uploaded address contains "&" and double quotes, so it must be escaped to stay inside the
  // src attribute.
  const std::string first = "<img src=\"https://cdn.example/1.svg?a=1&amp;b=&quot;2&quot;\" alt=\"1 &lt; 2\">";
  const std::string second = "<img src=\"https://cdn.example/2.svg?a=1&amp;b=&quot;2&quot;\" alt=\"SVG image\">";
  ASSERT_NE(html.find(first), std::string::npos) << html;
  // Searching again from one past the first match proves that the repeated picture reuses the same
  // uploaded address.
  EXPECT_NE(html.find(first, html.find(first) + 1), std::string::npos) << html;
  EXPECT_NE(html.find(second), std::string::npos) << html;
  EXPECT_EQ(html.find("wren-svg-"), std::string::npos) << html;
}

TEST(GhostPublish, RefusalsAreQuotedAndEndThePublish) {
  GhostSite site;
  site.upload_status = 413;
  // Byte 300 falls inside the euro sign that starts at byte 299.
  site.upload_body = std::string(299, 'x') + "\u20ac" + std::string(198, 'y');
  // The quoted answer is limited to 300 bytes, but a cut there would split the euro sign, so it
  // falls back to the 299 bytes before it.
  auto result = publish_note(site, picture_one);
  EXPECT_EQ(result, (PublishResult{false, std::nullopt,
                                   "Could not upload an SVG image to Ghost: Ghost API error (413 Payload Too Large): " +
                                       std::string(299, 'x')}));
  // One request only: after the refused upload no post was sent.
  EXPECT_EQ(site.server.requests().size(), 1u);

  // A successful status is not enough for an upload, because the post needs an address to point
  // at.
  site.upload_status = 200;
  site.upload_body = R"({"images":[]})";
  EXPECT_EQ(publish_note(site, picture_one).error_message,
            "Could not upload an SVG image to Ghost: the response had no image URL");

  site.post_status = 599;
  site.post_body = "busy";
  EXPECT_EQ(publish_note(site, "text").error_message, "Ghost API error (599 <unknown status code>): busy");
  // For the post itself the status decides: an answer that is not JSON still counts as success,
  // only without a URL.
  site.post_status = 201;
  site.post_body = "ok";
  EXPECT_EQ(publish_note(site, "text"), (PublishResult{true, std::nullopt, std::nullopt}));

  // A key that is a colon alone signs with an empty key; the site refuses it.
  EXPECT_EQ(publish_note(site, "text", true, ":").error_message,
            "Ghost API error (401 Unauthorized): {\"errors\":[{\"message\":\"Invalid token\"}]}");
}

TEST(GhostPublish, NothingIsSentWithoutAGoodKeyOrOverPlainHttpToAnotherMachine) {
  GhostSite site;
  // In turn: no colon, two colons, an odd number of hex digits, and a character that is not hex.
  // The note has a picture, so an upload sent before the key check would show up in the request
  // list.
  for (const std::string key : {"no-colon", "a:b:c", "id:abc", "id:0g"}) {
    auto result = publish_note(site, picture_one, true, key);
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.error_message->starts_with("Failed to generate authentication token: ")) << *result.error_message;
  }
  EXPECT_TRUE(site.server.requests().empty());

  // The key is a good one here, so the address alone causes the refusal.
  PublishingProfile remote{"p", "Blog", PublishingPlatform::Ghost, "http://blog.example.com/", "", true};
  auto result = publish(remote, "Hello", "text", api_key, no_bibliography(), fixed_clock());
  EXPECT_EQ(result.error_message,
            "The admin token was not sent: http://blog.example.com/ uses plain http to another machine; use "
            "https or a server on this machine.");
}

TEST(GhostPublish, NoResponseAndASiteThatStalls) {
  // The site is destroyed at the end of the inner block, which leaves a profile whose server no
  // longer answers.
  PublishingProfile closed_profile;
  {
    GhostSite closed;
    closed_profile = closed.profile();
  }
  auto without_pictures = publish(closed_profile, "Hello", "text", api_key, no_bibliography(), fixed_clock());
  EXPECT_TRUE(without_pictures.error_message->starts_with("Network error publishing to Ghost: "))
      << *without_pictures.error_message;
  // With a picture the upload is the first request to fail, so the message names that step and not
  // the post.
  auto with_pictures = publish(closed_profile, "Hello", picture_one, api_key, no_bibliography(), fixed_clock());
  EXPECT_TRUE(with_pictures.error_message->starts_with("Could not upload an SVG image to Ghost: network error: "))
      << *with_pictures.error_message;

  GhostSite silent;
  // The transfer's speed is averaged over a few seconds, so a one-second limit trips after
  // about five.
  silent.post_delay = 9s;
  PublishOptions options = fixed_clock();
  options.stall_timeout = 1s;
  auto started = std::chrono::steady_clock::now();
  auto stalled = publish_note(silent, "text", true, api_key, options);
  // The answer would take 9 seconds, so finishing in under 8 shows that the stall limit ended the
  // transfer.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
  EXPECT_TRUE(stalled.error_message->starts_with("Network error publishing to Ghost: ")) << *stalled.error_message;
  EXPECT_NE(stalled.error_message->find("too slow"), std::string::npos) << *stalled.error_message;
}

TEST(GhostPublish, AnOversizedAnswerOrAnOverlongPublishFails) {
  GhostSite flooding;
  // A real post in front, so only the size can make it fail.
  flooding.post_body = R"({"posts":[{"url":"https://blog.example/hello/"}],"pad":")" + std::string(9 << 20, 'x') + "\"}";
  // The answer carries 9 MiB of padding against a limit of 8 MiB. The publish is reported as
  // failed even though the site accepted the post, and the quoted address leaves out the query
  // string.
  auto flooded = publish_note(flooding, "text");
  EXPECT_FALSE(flooded.success);
  EXPECT_EQ(flooded.error_message.value_or(""),
            "Failed to read Ghost response: the response from " + admin_base_url(flooding.profile()) +
                "/ghost/api/admin/posts/ is longer than 8 MiB and was not read");

  GhostSite slow;
  slow.post_delay = 3s;
  PublishOptions options = fixed_clock();
  // This limit covers the publish as a whole, unlike stall_timeout, and has its own message.
  // Returning before the 3-second answer shows that the wait was cut short.
  options.total_timeout = 1s;
  auto started = std::chrono::steady_clock::now();
  auto late = publish_note(slow, "text", true, api_key, options);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_EQ(late.error_message.value_or(""),
            "Network error publishing to Ghost: the publish took longer than 1 s, the limit for one publish, and "
            "was stopped");
}

// Headers are compared by position, since the two requests differ: the upload puts Authorization
// first, the post Content-Type. The boundary in the upload's header has to be the one used in its
// body.
TEST(GhostRequests, HeadersInTheOrderSent) {
  auto upload = upload_request("https://b", "Ghost t", "wren-1", "body");
  EXPECT_EQ(upload.url, "https://b/ghost/api/admin/images/upload/");
  ASSERT_EQ(upload.headers.size(), 2u);
  EXPECT_EQ(upload.headers[0].name + ": " + upload.headers[0].value, "Authorization: Ghost t");
  EXPECT_EQ(upload.headers[1].name + ": " + upload.headers[1].value, "Content-Type: multipart/form-data; boundary=wren-1");
  auto post = post_request("https://b", "Ghost t", "{}");
  EXPECT_EQ(post.url, "https://b/ghost/api/admin/posts/?source=html");
  ASSERT_EQ(post.headers.size(), 2u);
  EXPECT_EQ(post.headers[0].name + ": " + post.headers[0].value, "Content-Type: application/json");
  EXPECT_EQ(post.headers[1].name + ": " + post.headers[1].value, "Authorization: Ghost t");
}

}  // namespace
}  // namespace wren::publishing::ghost

/*
 * Tests how model names are fetched from a provider, against an HTTP server on the loopback
 * interface. The path functions are checked first, from tables and without a server. The Provider
 * fixture then answers by request path and records the query, the raw target and the Authorization
 * header, so a test can compare the returned names or failure message with what was really sent.
 * Requests are handled on the server's threads, so recording takes a lock.
 */
#include <gtest/gtest.h>

#include <future>

#include "ai/model_listing.hpp"
#include "error.hpp"
#include "log.hpp"
#include "loopback_server.hpp"

namespace wren::ai::model_listing {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// The message of the Generic failure the listing throws.
std::string failure_of(const std::function<void()>& listing) {
  try {
    listing();
  } catch (const WrenError& error) {
    // Another kind of WrenError fails the test but still returns its text, so the caller's
    // comparison shows what came instead.
    EXPECT_TRUE(error.is<GenericError>()) << error.display();
    return error.is<GenericError>() ? error.as<GenericError>().message : error.display();
  }
  // Reached when nothing was thrown. The empty text then also fails a caller that expects a
  // message.
  ADD_FAILURE() << "the listing succeeded";
  return {};
}

TEST(ModelListing, DerivedPaths) {
  struct Case {
    std::string path, models;
  };
  // A final "/chat/completions" or "/completions" is replaced by "/models", a path ending in
  // "/models" stays, and other paths get it appended. A trailing slash keeps the ending from being
  // recognised: "/v1/chat/completions/" loses the slash and becomes "/v1/chat/completions/models".
  for (const auto& c : std::vector<Case>{
           {"/v1/chat/completions", "/v1/models"},
           {"/v1/completions", "/v1/models"},
           {"/chat/completions", "/models"},
           {"/api/v1/models", "/api/v1/models"},
           {"/v1/", "/v1/models"},
           {"/v1", "/v1/models"},
           {"/", "/models"},
           {"/v1/chat/completions/", "/v1/chat/completions/models"},
           {"/v1/models/", "/v1/models/models"},
       }) {
    EXPECT_EQ(derive_models_path(c.path), c.models) << c.path;
  }
}

// The endpoint as typed: chat and the model list start from the same chat-completions path.
TEST(ModelListing, TypedEndpointsGiveOneChatPath) {
  struct Case {
    std::string path, chat, models;
  };
  // Here the typed path is normalised before the models path is derived, so a trailing slash after
  // "/chat/completions" does no harm, unlike in the table above. "/v1/completions" is kept as the
  // chat path.
  for (const auto& c : std::vector<Case>{
           {"/v1/chat/completions", "/v1/chat/completions", "/v1/models"},
           {"/v1/chat/completions/", "/v1/chat/completions", "/v1/models"},
           {"/v1/completions", "/v1/completions", "/v1/models"},
           {"/v1", "/v1/chat/completions", "/v1/models"},
           {"/v1/", "/v1/chat/completions", "/v1/models"},
           {"/v1/models", "/v1/chat/completions", "/v1/models"},
           {"/", "/chat/completions", "/models"},
           {"", "/chat/completions", "/models"},
       }) {
    const std::string chat = chat_completions_path(c.path);
    EXPECT_EQ(chat, c.chat) << c.path;
    EXPECT_EQ(derive_models_path(chat), c.models) << c.path;
  }
  // The path is completed in front of the query, and a text that is no URL comes back unchanged.
  EXPECT_EQ(chat_completions_url("http://127.0.0.1:8181/v1/"), "http://127.0.0.1:8181/v1/chat/completions");
  EXPECT_EQ(chat_completions_url("http://127.0.0.1:8181/v1?x=1"), "http://127.0.0.1:8181/v1/chat/completions?x=1");
  EXPECT_EQ(chat_completions_url("not a url"), "not a url");
}

class Provider : public ::testing::Test {
 protected:
  void SetUp() override {
    // One pattern takes all GET requests, so a path without a branch of its own gets the ordinary
    // listing at the end.
    server.server().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The lock is released before an answer is chosen. Held across the two-second sleep, it
        // would make a second request wait and break the test with two threads.
        std::lock_guard lock(mutex);
        // Rebuilt from decoded parameters as "name=value;", so a request without a query is
        // recorded with a bare "?" at its end.
        std::string query;
        for (const auto& [name, value] : req.params) query += name + "=" + value + ";";
        asked.push_back(req.path + "?" + query);
        // Keeps the percent-encoding as sent, which the decoded parameters no longer show.
        raw_targets.push_back(req.target);
        // A missing header is recorded as an empty string, so the three lists stay in step.
        authorization.push_back(req.get_header_value("Authorization"));
      }
      if (req.path == "/missing/models") {
        res.status = 404;
        res.set_content("not here", "text/plain");
      } else if (req.path == "/html/models") {
        res.set_content("<html><body>hello</body></html>", "text/html");
      } else if (req.path == "/nodata/models") {
        res.set_content(R"({"object":"list"})", "application/json");
      } else if (req.path == "/huge/models") {
        // The id has 9 << 20 = 9,437,184 letters, more than the limit of 8 MiB, which is 8,388,608
        // bytes.
        res.set_content(R"({"data":[{"id":")" + std::string(9 << 20, 'm') + R"("}]})", "application/json");
      } else if (req.path == "/slow/models") {
        // Longer than the one second in options(), but within the five seconds of the test with
        // two threads.
        std::this_thread::sleep_for(2s);
        res.set_content(R"({"data":[]})", "application/json");
      } else if (req.path == "/v1beta/models") {
        // One model without generateContent, one with it and one with no method list. The Google
        // test expects just the second, without its "models/" prefix.
        res.set_content(R"({"models":[{"name":"models/beta","supportedGenerationMethods":["embedContent"]},)"
                        R"({"name":"models/alpha","supportedGenerationMethods":["generateContent"]},)"
                        R"({"name":"gamma"}],"nextPageToken":"more"})",
                        "application/json");
      } else {
        // Unsorted and with a duplicate: the expected list is sorted but keeps both copies.
        res.set_content(R"({"data":[{"id":"gpt-4o"},{"id":"gpt-4"},{"id":"gpt-4o"}]})",
                        "application/json");
      }
    });
    server.start();
  }

  ListingOptions options() const {
    ListingOptions options;
    options.google_models_url = server.url("/v1beta/models");
    options.timeout = 1s;
    return options;
  }

  LoopbackServer server;
  std::mutex mutex;
  std::vector<std::string> asked, raw_targets, authorization;
};

TEST_F(Provider, OpenAiCompatibleListing) {
  EXPECT_EQ(list_models("openai", server.url("/v1/chat/completions"), "sk-1", options()),
            (std::vector<std::string>{"gpt-4", "gpt-4o", "gpt-4o"}));
  // The provider name is compared exactly: "Google" with a capital takes the OpenAI-compatible
  // route, as does an empty name. An empty key counts as no key, so no bearer header is sent.
  list_models("Google", server.url(""), std::nullopt, options());
  list_models("", server.url("/v1/chat/completions?api-version=2"), "", options());
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], "/v1/models?");
  EXPECT_EQ(authorization[0], "Bearer sk-1");
  EXPECT_EQ(asked[1], "/models?");
  EXPECT_EQ(authorization[1], "");
  EXPECT_EQ(asked[2], "/v1/models?api-version=2;");
  EXPECT_EQ(authorization[2], "");
}

TEST_F(Provider, GoogleListing) {
  log::Capture capture;
  EXPECT_EQ(list_models("google", "ignored", "k+e/y=1", options()),
            std::vector<std::string>{"alpha"});
  ASSERT_EQ(raw_targets.size(), 1u);
  // The key goes into the query, so "+", "/" and "=" must be encoded; a raw "+" would be decoded
  // as a space.
  EXPECT_EQ(raw_targets[0], "/v1beta/models?key=k%2be%2fy%3d1");
  EXPECT_EQ(asked[0], "/v1beta/models?key=k+e/y=1;");
  EXPECT_EQ(authorization[0], "");
  EXPECT_EQ(failure_of([&] { list_models("google", "", "", options()); }),
            "Google model listing requires an API key");
  EXPECT_EQ(failure_of([&] { list_models("google", "", std::nullopt, options()); }),
            "Google model listing requires an API key");
  // Still one request: a missing or empty key is refused before anything is sent.
  EXPECT_EQ(raw_targets.size(), 1u);
  ListingOptions closed = options();
  // The request is meant to fail here, because its URL carries the key and must not bring it into
  // the message or the log.
  closed.google_models_url = "http://127.0.0.1:1/v1beta/models";
  std::string message = failure_of([&] { list_models("google", "", "secret-key", closed); });
  EXPECT_EQ(message.find("secret-key"), std::string::npos) << message;
  for (const auto& line : capture.lines()) EXPECT_EQ(line.find("secret-key"), std::string::npos);
}

TEST_F(Provider, Failures) {
  struct Case {
    std::string endpoint;
    std::optional<std::string> key;
    std::string message_start;
  };
  // An empty message_start asks merely for some message. The key with a line break cannot form a
  // header, and the other key is refused because the host is not local; plain http to the loopback
  // server with a key is accepted in the listing test above.
  for (const auto& c : std::vector<Case>{
           {server.url("/missing/chat/completions"), std::nullopt, ""},
           {server.url("/html/chat/completions"), std::nullopt, "failed to decode response: "},
           {server.url("/nodata/chat/completions"), std::nullopt,
            "failed to decode response: missing field `data`"},
           {"", std::nullopt, ""},
           {server.url("/v1/chat/completions"), "sk-a\nb",
            "Invalid API Key format: failed to parse header value"},
           {"http://example.invalid/v1/chat/completions", "sk-x",
            "The API key was not sent: http://example.invalid/v1/models uses plain http"},
           {server.url("/slow/chat/completions"), std::nullopt, "error sending request for url ("},
       }) {
    std::string message = failure_of([&] { list_models("openai", c.endpoint, c.key, options()); });
    EXPECT_TRUE(message.starts_with(c.message_start)) << c.endpoint << ": " << message;
    EXPECT_FALSE(message.empty());
  }
  // The full wording, with the body of the answer and the derived models URL, not the endpoint
  // that was typed.
  EXPECT_EQ(failure_of([&] {
              list_models("openai", server.url("/missing/chat/completions"), std::nullopt, options());
            }),
            "HTTP 404 Not Found: not here (nothing answers at " + server.url("/missing/models") + ")");
  // A patient listing still stops reading at the cap.
  ListingOptions patient = options();
  // With the usual one second, the timeout could end the read before the size limit does.
  patient.timeout = 60s;
  EXPECT_EQ(failure_of([&] { list_models("openai", server.url("/huge/chat/completions"), std::nullopt, patient); }),
            "the response from " + server.url("/huge/models") + " is longer than 8 MiB and was not read");
  // Neither bad key reached the server.
  for (const auto& seen : authorization) EXPECT_EQ(seen, "");
}

TEST_F(Provider, ListingsOnTwoThreadsFinishIndependently) {
  ListingOptions patient = options();
  patient.timeout = 5s;
  auto slow = std::async(std::launch::async, [&] {
    return list_models("openai", server.url("/slow/chat/completions"), std::nullopt, patient);
  });
  // Gives the slow request time to be under way before the fast one starts.
  std::this_thread::sleep_for(100ms);
  auto fast = list_models("openai", server.url("/v1/chat/completions"), std::nullopt, patient);
  // The slow listing's server answers after 2 s: still waiting means the fast one did not wait.
  EXPECT_EQ(slow.wait_for(0s), std::future_status::timeout) << "the fast listing waited for the slow one";
  EXPECT_EQ(fast.size(), 3u);
  // An empty data list is a valid answer and gives no names, not a failure.
  EXPECT_TRUE(slow.get().empty());
}

}  // namespace
}  // namespace wren::ai::model_listing

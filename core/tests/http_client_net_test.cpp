#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "http_client/shared_runtime.hpp"
#include "loopback_server.hpp"
#include "temp_dir.hpp"

namespace wren::http_client {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::TestCertificates;

Request get(std::string url) {
  Request request;
  request.url = std::move(url);
  return request;
}

TEST(SharedRuntime, SendsOnlyTheCallersHeaders) {
  LoopbackServer server;
  httplib::Headers seen;
  std::string seen_body;
  server.server().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.headers;
    seen_body = req.body;
    res.status = 201;
    res.set_header("X-Answer", "42");
    res.set_content("made", "text/plain");
  });
  server.start();
  Request request;
  request.method = "POST";
  request.url = server.url("/echo");
  request.headers = {{"Content-Type", "application/json"}};
  request.body = std::string(5000, 'x');  // large enough that libcurl would ask "Expect: 100-continue"
  Outcome outcome = perform_shared(request);
  ASSERT_FALSE(outcome.failure) << outcome.failure->description;
  EXPECT_EQ(outcome.response.status, 201);
  EXPECT_EQ(outcome.response.body, "made");
  bool answer_header = false;
  for (const auto& header : outcome.response.headers) {
    answer_header |= header.name == "X-Answer" && header.value == "42";
  }
  EXPECT_TRUE(answer_header);
  EXPECT_EQ(seen_body.size(), 5000u);
  EXPECT_EQ(seen.count("User-Agent"), 0u);
  EXPECT_EQ(seen.count("Expect"), 0u);
  ASSERT_EQ(seen.count("Accept"), 1u);
  EXPECT_EQ(seen.find("Accept")->second, "*/*");
  EXPECT_EQ(seen.find("Content-Type")->second, "application/json");
}

TEST(SharedRuntime, FailuresAreClassified) {
  LoopbackServer closed;
  closed.start();
  std::string closed_url = closed.url("/x?key=secret");
  closed.server().stop();
  struct Case {
    std::string url;
    FailureKind kind;
    std::string start;
  };
  for (const auto& c : std::vector<Case>{
           {closed_url, FailureKind::Connect, "error sending request for url (http://127.0.0.1:"},
           {"ftp://127.0.0.1:1/file", FailureKind::Builder,
            "builder error for url (ftp://127.0.0.1:1/file): "},
           {"not a url", FailureKind::Builder, "builder error: "},
       }) {
    Outcome outcome = perform_shared(get(c.url));
    ASSERT_TRUE(outcome.failure) << c.url;
    EXPECT_EQ(outcome.failure->kind, c.kind) << outcome.failure->description;
    EXPECT_TRUE(outcome.failure->description.starts_with(c.start)) << outcome.failure->description;
    EXPECT_EQ(outcome.failure->description.find("secret"), std::string::npos);
  }
}

TEST(SharedRuntime, RedirectsStopAfterTen) {
  LoopbackServer server;
  server.server().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    int left = std::stoi(req.matches[1]);
    if (left == 0) {
      res.set_content("arrived", "text/plain");
    } else {
      res.set_redirect("/hop/" + std::to_string(left - 1));
    }
  });
  server.start();
  Outcome ten = perform_shared(get(server.url("/hop/10")));
  ASSERT_FALSE(ten.failure) << ten.failure->description;
  EXPECT_EQ(ten.response.body, "arrived");
  Outcome eleven = perform_shared(get(server.url("/hop/11")));
  ASSERT_TRUE(eleven.failure);
  EXPECT_EQ(eleven.failure->kind, FailureKind::Other);
}

TEST(SharedRuntime, CredentialsDoNotFollowARedirectToAnotherHost) {
  LoopbackServer other(std::make_unique<httplib::Server>(), "127.0.0.2");
  std::optional<std::string> authorization;
  other.server().Get("/landing", [&](const httplib::Request& req, httplib::Response& res) {
    authorization = req.has_header("Authorization") ? req.get_header_value("Authorization") : "";
    res.set_content("ok", "text/plain");
  });
  other.start();
  LoopbackServer first;
  std::string first_authorization;
  first.server().Get("/start", [&](const httplib::Request& req, httplib::Response& res) {
    first_authorization = req.get_header_value("Authorization");
    res.set_redirect(other.url("/landing"));
  });
  first.start();
  Request request = get(first.url("/start"));
  request.headers = {{"Authorization", "Bearer sk-test"}};
  Outcome outcome = perform_shared(request);
  ASSERT_FALSE(outcome.failure) << outcome.failure->description;
  EXPECT_EQ(first_authorization, "Bearer sk-test");
  ASSERT_TRUE(authorization);
  EXPECT_EQ(*authorization, "");
}

// Where each landing server saw a request arrive, and with what body.
struct Landing {
  std::unique_ptr<LoopbackServer> server;
  std::vector<std::string> bodies;
};

std::unique_ptr<Landing> landing_on(std::string host) {
  auto landing = std::make_unique<Landing>();
  landing->server = std::make_unique<LoopbackServer>(std::make_unique<httplib::Server>(), std::move(host));
  auto* bodies = &landing->bodies;
  auto answer = [bodies](const httplib::Request& req, httplib::Response& res) {
    bodies->push_back(req.body);
    res.set_content("landed", "text/plain");
  };
  landing->server->server().Get("/landing", answer);
  landing->server->server().Post("/landing", answer);
  landing->server->start();
  return landing;
}

TEST(SharedRuntime, RedirectsNeverDowngradeAndBodiesStayWithTheirOrigin) {
  TestCertificates certs;
  auto plain_other_host = landing_on("127.0.0.2");
  std::string target;
  int code = 307;
  auto redirect = [&](const httplib::Request&, httplib::Response& res) {
    res.status = code;
    res.set_header("Location", target);
  };
  LoopbackServer secure(std::make_unique<httplib::SSLServer>(certs.server, certs.server_key));
  secure.server().Get("/start", redirect);
  secure.start();
  LoopbackServer plain;
  plain.server().Get("/start", redirect);
  plain.server().Post("/start", redirect);
  plain.server().Post("/landing", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("same origin got " + req.body, "text/plain");
  });
  plain.start();
  auto plain_other_port = landing_on("127.0.0.1");

  struct Case {
    const char* what;
    std::string method;
    std::string from;
    std::string to;
    int code;
    std::string refusal;  // empty when the redirect is followed
    std::string body;
  };
  const std::vector<Case> cases = {
      {"https to http", "GET", secure.url("/start", "https"), plain_other_host->server->url("/landing"), 302,
       "a plain-http address", ""},
      {"body to another host", "POST", plain.url("/start"), plain_other_host->server->url("/landing"), 307,
       "another scheme, host or port", ""},
      {"body to another port", "POST", plain.url("/start"), plain_other_port->server->url("/landing"), 308,
       "another scheme, host or port", ""},
      {"body to its own origin", "POST", plain.url("/start"), "/landing", 308, "", "same origin got note text"},
      {"plain GET to another host", "GET", plain.url("/start"), plain_other_host->server->url("/landing"), 302, "",
       "landed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    target = c.to;
    code = c.code;
    Request request = get(c.from);
    request.method = c.method;
    if (c.method == "POST") request.body = "note text";
    request.roots = RootSet::from_pem(certs.authority_pem());
    Outcome outcome = perform_shared(request);
    if (c.refusal.empty()) {
      ASSERT_FALSE(outcome.failure) << outcome.failure->description;
      EXPECT_EQ(outcome.response.body, c.body);
      continue;
    }
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->kind, FailureKind::Other);
    EXPECT_NE(outcome.failure->description.find(c.refusal), std::string::npos) << outcome.failure->description;
    EXPECT_NE(outcome.failure->description.find(redacted_url(c.from)), std::string::npos)
        << outcome.failure->description;
  }
  // Only the followed GET reached a landing server, and no body went anywhere.
  EXPECT_EQ(plain_other_host->bodies, std::vector<std::string>{""});
  EXPECT_TRUE(plain_other_port->bodies.empty());
}

TEST(SharedRuntime, TimeLimitCoversTheWholeRequestAndCallersWaitOnlyForTheirOwn) {
  LoopbackServer server;
  server.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(3s);
    res.set_content("late", "text/plain");
  });
  server.server().Get("/fast", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("quick", "text/plain");
  });
  server.start();
  auto slow = std::async(std::launch::async, [&] {
    Request request = get(server.url("/slow"));
    request.timeout = 2500ms;
    return perform_shared(request);
  });
  std::this_thread::sleep_for(100ms);
  Outcome fast = perform_shared(get(server.url("/fast")));
  // Had the fast request waited for the slow one, the slow one would be over by now; the fast
  // one has well over a second, many times what it takes on a busy machine.
  EXPECT_EQ(slow.wait_for(0s), std::future_status::timeout) << "the fast request waited for the slow one";
  EXPECT_EQ(fast.response.body, "quick");
  Outcome timed_out = slow.get();
  ASSERT_TRUE(timed_out.failure);
  EXPECT_EQ(timed_out.failure->kind, FailureKind::Timeout);
}

class Tls : public ::testing::Test {
 protected:
  TestCertificates certs;

  std::unique_ptr<LoopbackServer> serve(X509* cert) {
    auto server = std::make_unique<LoopbackServer>(
        std::make_unique<httplib::SSLServer>(cert, certs.server_key));
    server->server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello over tls", "text/plain");
    });
    server->start();
    return server;
  }
};

TEST_F(Tls, OnlyTheGivenRootsAreTrusted) {
  auto self_signed = serve(certs.self_signed);
  Outcome refused = perform_shared(get(self_signed->url("/hello", "https")));
  ASSERT_TRUE(refused.failure);
  EXPECT_EQ(refused.failure->kind, FailureKind::Connect);

  auto signed_by_test_ca = serve(certs.server);
  std::string url = signed_by_test_ca->url("/hello", "https");
  // The environment's trust settings do not reach the client.
  testing::TempDir dir;
  std::string ca_file = dir.write("ca.pem", certs.authority_pem());
  setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
  Outcome built_in = perform_shared(get(url));
  unsetenv("SSL_CERT_FILE");
  ASSERT_TRUE(built_in.failure);
  EXPECT_EQ(built_in.failure->kind, FailureKind::Connect);

  Request with_roots = get(url);
  with_roots.roots = RootSet::from_pem(certs.authority_pem());
  Outcome trusted = perform_shared(with_roots);
  ASSERT_FALSE(trusted.failure) << trusted.failure->description;
  EXPECT_EQ(trusted.response.body, "hello over tls");
}

}  // namespace
}  // namespace wren::http_client

/*
 * Runs the streaming chat client against local servers and compares the callbacks it makes,
 * recorded as strings. Most tests go through run_stream, which blocks until the stream is over and
 * returns the recorded calls: tokens in order, then "complete" or one error. The servers vary how
 * bytes are cut, which status they send, when they fall silent and how the connection ends.
 * Cancelling is the exception, with the request on its own thread and no closing call expected.
 * Short time limits keep the silent cases quick.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ai/openai_client.hpp"
#include "log.hpp"
#include "loopback_server.hpp"
#include "recording_callback.hpp"

namespace wren::ai::openai_client {
namespace {

using namespace std::chrono_literals;
using chat_history::ChatMessage;
using chat_history::Role;
using testing::LoopbackServer;
using testing::RecordingCallback;

// The client picks between these two by whether a key was given: a 401 without a key yields the
// first, a 401 or 403 with one the second.
constexpr const char* missing_key_sentence = "This provider requires an API key. Add one in Settings.";
constexpr const char* refused_key_sentence = "The provider refused the API key. Check the key in Settings.";

// Mixes line feeds, carriage returns and both together as line ends, with comments, a payload that
// is not JSON, a second choice, a null content and an event after the end marker. The literal is
// split after \x9F because a hex escape takes in all following hex digits, and the "e" is one.
const std::string script =
    ": keep-alive\n\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\"\"}}]}\n\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\"Gr\xC3\xBC\xC3\x9F" "e, \"}}]}\r\n\r\n"
    "data: not json\n\n"
    ":\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\"\xE4\xB8\x96\xE7\x95\x8C\"}},"
    "{\"delta\":{\"content\":\"second choice\"}}]}\n\n"
    "event: ping\ndata: {\"choices\":[]}\n\n"
    "data: {\"choices\":[{\"delta\":{\"content\":null}}]}\r\r"
    "data:  [DONE]\n\n"
    "data: [DONE]\n\n"
    "data: {\"choices\":[{\"delta\":{\"content\":\"after the end\"}}]}\n\n";

// Empty content still produces a token call; null content, an empty choices list and invalid JSON
// produce none. Just the first choice is read, and nothing behind [DONE] is delivered.
const std::vector<std::string> script_calls = {"token:", "token:Gr\xC3\xBC\xC3\x9F" "e, ",
                                               "token:\xE4\xB8\x96\xE7\x95\x8C", "complete"};

// A cancel flag, a shared generation counter and the generation this request belongs to. Both
// shared parts sit behind pointers, so a copy handed to the client sees later changes.
StreamCancellation fresh_cancellation() {
  return {std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<uint64_t>>(1),
          1};
}

// One second without progress ends a stream. The timing tests build on this value, with pauses of
// 700 ms below it and 2500 ms above it.
StreamOptions quick_options() {
  StreamOptions options;
  options.limits.idle = 1000ms;
  options.limits.poll = 50ms;
  return options;
}

std::vector<std::string> run_stream(const std::string& endpoint,
                                    std::optional<std::string> key = std::nullopt,
                                    const StreamOptions& options = quick_options(),
                                    std::vector<ChatMessage> messages = {{Role::User, "hi"}}) {
  // The calls are read as soon as the client returns, so it must have made its last callback by
  // then.
  auto callback = std::make_shared<RecordingCallback>();
  stream_chat_completion(std::move(messages), endpoint, "test-model", std::move(key), callback,
                         fresh_cancellation(), options);
  return callback->calls();
}

TEST(StreamChat, ScriptedAnswerAtEverySplit) {
  LoopbackServer server;
  // "/cut/N" sends the script as two chunks split after N bytes; "/bytes" one byte at a time.
  server.server().Post(R"(/cut/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    size_t cut = std::stoul(req.matches[1]);
    // The cut is captured by value because the provider runs after the handler has returned.
    res.set_chunked_content_provider("text/event-stream", [cut](size_t, httplib::DataSink& sink) {
      sink.write(script.data(), cut);
      sink.write(script.data() + cut, script.size() - cut);
      sink.done();
      return true;
    });
  });
  std::vector<std::string> bytes;
  for (char c : script) bytes.emplace_back(1, c);
  testing::serve_event_stream(server.server(), bytes, 1ms);
  server.start();
  // Over the whole range the cut falls inside UTF-8 characters, between a carriage return and its
  // line feed, and within JSON and the end marker. Both end values are included and leave one side
  // empty.
  for (size_t cut = 0; cut <= script.size(); ++cut) {
    ASSERT_EQ(run_stream(server.url("/cut/" + std::to_string(cut))), script_calls) << "cut " << cut;
  }
  EXPECT_EQ(run_stream(server.url("/v1/chat/completions")), script_calls);
}

TEST(StreamChat, SendsExactlyTheBodyAndHeaders) {
  LoopbackServer server;
  std::vector<httplib::Headers> headers;
  std::vector<std::string> bodies;
  server.server().Post("/v1/chat/completions", [&](const httplib::Request& req,
                                                   httplib::Response& res) {
    headers.push_back(req.headers);
    bodies.push_back(req.body);
    res.set_content("data: [DONE]\n\n", "text/event-stream");
  });
  server.start();
  std::vector<ChatMessage> messages = {{Role::System, "sys"}, {Role::User, "q"}};
  std::string url = server.url("/v1/chat/completions");
  // The same request with a key, with an empty key and with none. The last two must look alike on
  // the wire, without an Authorization header.
  EXPECT_EQ(run_stream(url, "sk-test", quick_options(), messages),
            std::vector<std::string>{"complete"});
  EXPECT_EQ(run_stream(url, "", quick_options(), messages), std::vector<std::string>{"complete"});
  EXPECT_EQ(run_stream(url, std::nullopt, quick_options(), messages),
            std::vector<std::string>{"complete"});
  ASSERT_EQ(bodies.size(), 3u);
  for (const auto& body : bodies) {
    // The body is compared as text, so the alphabetical key order is part of what is pinned.
    EXPECT_EQ(body, R"({"messages":[{"content":"sys","role":"system"},{"content":"q","role":"user"}],)"
                    R"("model":"test-model","stream":true})");
  }
  EXPECT_EQ(headers[0].find("Authorization")->second, "Bearer sk-test");
  for (const auto& seen : headers) {
    EXPECT_EQ(seen.find("Content-Type")->second, "application/json");
    // Headers that an HTTP library may add by itself must stay out.
    EXPECT_EQ(seen.count("User-Agent"), 0u);
    EXPECT_EQ(seen.count("Expect"), 0u);
  }
  EXPECT_EQ(headers[1].count("Authorization"), 0u);
  EXPECT_EQ(headers[2].count("Authorization"), 0u);
}

TEST(StreamChat, FailuresOnRealServers) {
  LoopbackServer server;
  // Atomic because handlers run on the server's threads. It ends at 12: ten requests from the
  // table, then /utf8 and /cut-short once more. /nowhere has no handler, and /dropped does not
  // count.
  std::atomic<int> hits{0};
  auto answer = [&](int status, std::string body) {
    // Status and body are copied since the handler outlives this call; the counter is shared by
    // reference.
    return [&hits, status, body](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.status = status;
      res.set_content(body, "text/plain");
    };
  };
  server.server().Post("/401", answer(401, "nope"));
  server.server().Post("/403", answer(403, "forbidden"));
  server.server().Post("/400", answer(400, R"({"error":"Missing Authorization Header"})"));
  server.server().Post("/429", answer(429, ""));
  server.server().Post("/500", answer(500, "boom"));
  // The byte FF never occurs in UTF-8. The valid event before it must still arrive as a token,
  // ahead of the error.
  server.server().Post("/utf8", answer(200, "data: {\"choices\":[{\"delta\":{\"content\":\"ok\"}}]}\n\n"
                                            "data: \xFF\n\n"));
  server.server().Post("/ok", answer(200, "data: [DONE]\n\n"));
  // The body contains a parenthesis followed by a quote, which would end a plain raw string, hence
  // the delimiter j. The provider repeats the key twice, and both copies have to be redacted.
  server.server().Post("/quotes-key", answer(400, R"j({"error":{"message":"Incorrect API key provided: sk-quoted-4711 (Bearer sk-quoted-4711)"}})j"));
  server.server().Post("/json-error", answer(503, R"({"error":{"message":"The model is loading"}})"));
  // The body ends properly but without [DONE], so the answer counts as incomplete. In /dropped the
  // transfer itself breaks off, which gives a different error.
  server.server().Post("/cut-short", answer(200, "data: {\"choices\":[{\"delta\":{\"content\":\"half\"}}]}\n\n"));
  // The connection breaks after one event: the chunked body never ends.
  server.server().Post("/dropped", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [](size_t, httplib::DataSink& sink) {
      const std::string event = "data: {\"choices\":[{\"delta\":{\"content\":\"half\"}}]}\n\n";
      sink.write(event.data(), event.size());
      return false;
    });
  });
  server.start();
  LoopbackServer closed;
  // Started to obtain a real port and stopped again, so that connecting to it is refused.
  closed.start();
  std::string closed_url = closed.url("/v1/chat/completions");
  closed.server().stop();

  struct Case {
    std::string url;
    std::optional<std::string> key;
    std::string expected_start;
  };
  // The recorded form has the number of the error kind in the middle. Tests that write it out,
  // such as "error:3:", depend on the order of the enum.
  auto error = [](AiErrorKind kind, std::string message) {
    return "error:" + std::to_string(static_cast<int>(kind)) + ":" + message;
  };
  // The expected text is a prefix of the first call. For /utf8 and /cut-short that is a token, and
  // the error is then checked as the last call.
  for (const auto& c : std::vector<Case>{
           {closed_url, std::nullopt,
            error(AiErrorKind::ProviderUnreachable,
                  "Could not reach the AI provider at " + closed_url + ". Is it running?")},
           {"not a url", std::nullopt, error(AiErrorKind::Other, "builder error")},
           {"ftp://127.0.0.1:1/v1", std::nullopt,
            error(AiErrorKind::Other, "builder error for url (ftp://127.0.0.1:1/v1)")},
           {server.url("/401"), "sk", error(AiErrorKind::MissingOrInvalidKey, refused_key_sentence)},
           {server.url("/403"), "sk", error(AiErrorKind::MissingOrInvalidKey, refused_key_sentence)},
           {server.url("/401"), std::nullopt, error(AiErrorKind::MissingOrInvalidKey, missing_key_sentence)},
           {server.url("/quotes-key"), "sk-quoted-4711",
            error(AiErrorKind::Other, "HTTP Error 400 Bad Request: Incorrect API key provided: [redacted] (Bearer [redacted])")},
           {server.url("/json-error"), std::nullopt,
            error(AiErrorKind::Other, "HTTP Error 503 Service Unavailable: The model is loading")},
           {server.url("/nowhere"), std::nullopt,
            error(AiErrorKind::Other, "HTTP Error 404 Not Found (nothing answers at " + server.url("/nowhere"))},
           {server.url("/cut-short"), std::nullopt, "token:half"},
           {server.url("/400"), std::nullopt,
            error(AiErrorKind::MissingOrInvalidKey, missing_key_sentence)},
           {server.url("/429"), "sk", error(AiErrorKind::RateLimited, "HTTP Error 429 Too Many Requests")},
           {server.url("/500"), "sk",
            error(AiErrorKind::Other, "HTTP Error 500 Internal Server Error: boom")},
           {server.url("/utf8"), std::nullopt, "token:ok"},
           {server.url("/ok"), "sk-line\nbreak",
            error(AiErrorKind::MissingOrInvalidKey,
                  "Invalid API Key format: failed to parse header value")},
           {"http://example.invalid/v1/chat/completions?key=zzz", "sk-secret",
            error(AiErrorKind::Other,
                  "The API key was not sent: http://example.invalid/v1/chat/completions uses "
                  "plain http to another machine")},
       }) {
    log::Capture capture;
    auto calls = run_stream(c.url, c.key);
    ASSERT_FALSE(calls.empty()) << c.url;
    EXPECT_TRUE(calls.front().starts_with(c.expected_start)) << c.url << ": " << calls.front();
    EXPECT_TRUE(calls.back().starts_with("error:")) << c.url << ": " << calls.back();
    // At most a token and an error: a failure must not be reported twice or be followed by
    // "complete".
    EXPECT_LE(calls.size(), 2u);
    // Neither a key nor the query of a URL may show up in the log. The row for example.invalid
    // carries both.
    for (const auto& line : capture.lines()) {
      EXPECT_EQ(line.find("sk-"), std::string::npos) << line;
      EXPECT_EQ(line.find("zzz"), std::string::npos) << line;
    }
  }
  auto utf8 = run_stream(server.url("/utf8"));
  EXPECT_TRUE(utf8.back().starts_with(error(AiErrorKind::Other, "UTF8 error: "))) << utf8.back();
  auto dropped = run_stream(server.url("/dropped"));
  EXPECT_EQ(dropped, (std::vector<std::string>{
                         "token:half", error(AiErrorKind::ProviderUnreachable,
                                             connection_lost_message(server.url("/dropped")))}));
  auto cut = run_stream(server.url("/cut-short"));
  EXPECT_EQ(cut.back(), error(AiErrorKind::Other, incomplete_answer_message(server.url("/cut-short"))));
  // Neither the bad key nor the refused plain-http key reached a server.
  EXPECT_EQ(hits.load(), 12);
}

TEST(StreamChat, SilenceEndsWithTheIdleMessage) {
  // A socket that accepts connections into its backlog and never answers.
  int silent = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so the system picks a free one and getsockname reads it back for the URL.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  socklen_t length = sizeof address;
  getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
  std::string silent_url =
      "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v1/chat/completions";

  LoopbackServer comments;
  // Thirty comments at 100 ms intervals keep bytes flowing for about three seconds, yet the client
  // must give up after one: comments are no progress.
  testing::serve_event_stream(comments.server(), std::vector<std::string>(30, ": still here\n\n"), 100ms);
  comments.start();
  LoopbackServer stalled_error;
  // An error status whose body stalls: the idle limit has to hold while an error body is read,
  // too.
  testing::serve_event_stream(stalled_error.server(), {"partial error body", ""}, 2500ms, 500);
  stalled_error.start();

  for (const std::string& url : {silent_url, comments.url("/v1/chat/completions"),
                                 stalled_error.url("/v1/chat/completions")}) {
    auto started = std::chrono::steady_clock::now();
    auto calls = run_stream(url);
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(calls.size(), 1u) << url;
    EXPECT_EQ(calls[0], "error:3:" + idle_timeout_message(url, 1)) << url;
    // The lower bound leaves 50 ms of slack below the one-second limit. The upper one shows that
    // neither the comments nor the unfinished error body extended the wait.
    EXPECT_GE(took, 950ms);
    EXPECT_LT(took, 2500ms);
  }
  close(silent);
}

TEST(StreamChat, EventsJustUnderTheLimitKeepTheStreamOpen) {
  LoopbackServer server;
  std::string event = "data: {\"choices\":[{\"delta\":{\"content\":\"tick\"}}]}\n\n";
  // Three pauses of 700 ms add up to 2.1 seconds, well over the limit of one, so the stream
  // survives only if an event restarts the clock.
  testing::serve_event_stream(server.server(),
                              {event, ": comments do not count\n\n" + event, event, "data: [DONE]\n\n"}, 700ms);
  server.start();
  auto calls = run_stream(server.url("/v1/chat/completions"));
  EXPECT_EQ(calls, (std::vector<std::string>{"token:tick", "token:tick", "token:tick", "complete"}));
}

TEST(StreamChat, OversizedErrorBodyIsCutAtTheCap) {
  LoopbackServer server;
  testing::serve_event_stream(server.server(), {std::string(3000, 'x')}, 0ms, 502);
  server.start();
  StreamOptions options = quick_options();
  // The body has 3000 bytes. The first 1000 still go into the message, so reaching the cap
  // shortens the text and does not replace the HTTP error.
  options.limits.max_error_body = 1000;
  auto calls = run_stream(server.url("/v1/chat/completions"), std::nullopt, options);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "error:4:HTTP Error 502 Bad Gateway: " + std::string(1000, 'x'));
}

TEST(StreamChat, CancelAndSupersedeEndTheStreamSilently) {
  for (bool supersede : {false, true}) {
    testing::EndlessEventServer endless;
    auto callback = std::make_shared<RecordingCallback>();
    StreamCancellation cancellation = fresh_cancellation();
    // The call blocks until the stream ends, and this server never ends it, so the request needs a
    // thread of its own.
    std::thread request([&] {
      stream_chat_completion({{Role::User, "go"}}, endless.url(), "m",
                             std::nullopt, callback, cancellation, quick_options());
    });
    // Stopping before any event would not show that a running stream can be ended.
    ASSERT_TRUE(callback->wait_for_calls(3));
    size_t seen = callback->calls().size();
    if (supersede) {
      // The request belongs to generation 1; raising the counter to 2 makes it outdated without
      // touching the cancel flag.
      cancellation.generation->fetch_add(1);
    } else {
      cancellation.cancelled->store(true);
    }
    // Returns only when the client has noticed the change by itself.
    request.join();
    auto calls = callback->calls();
    // One token may still slip in between the count and the stop. Any "complete" or error would
    // fail the comparison below.
    EXPECT_LE(calls.size(), seen + 1);
    for (const auto& call : calls) EXPECT_EQ(call, "token:more");
    // The connection has to be closed as well, or the server would go on sending to nobody.
    EXPECT_TRUE(endless.wait_for_client_to_leave());
  }
}

TEST(StreamChat, TlsWithTestRoots) {
  testing::TestCertificates certs;
  LoopbackServer server(std::make_unique<httplib::SSLServer>(certs.server, certs.server_key));
  testing::serve_event_stream(server.server(),
                              {"data: {\"choices\":[{\"delta\":{\"content\":\"secure\"}}]}\n\ndata: [DONE]\n\n"});
  server.start();
  std::string url = server.url("/v1/chat/completions", "https");
  // With the default roots the test authority is unknown, so the connection fails and the message
  // gains a sentence about the certificate.
  auto refused = run_stream(url, "sk");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], "error:3:Could not reach the AI provider at " + url +
                            ". Is it running? (The server's certificate is not trusted.)");
  StreamOptions options = quick_options();
  // The same server and key succeed once the authority is among the roots, so the refusal above
  // was down to trust alone.
  options.roots = http_client::RootSet::from_pem(certs.authority_pem());
  EXPECT_EQ(run_stream(url, "sk", options),
            (std::vector<std::string>{"token:secure", "complete"}));
}

}  // namespace
}  // namespace wren::ai::openai_client

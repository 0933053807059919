// A cpp-httplib server on a loopback address, on a port of its own, serving from a thread of
// its own until the test ends.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wren::testing {

class LoopbackServer {
 public:
  // Routes go on server() before start().
  explicit LoopbackServer(std::unique_ptr<httplib::Server> server =
                              std::make_unique<httplib::Server>(),
                          std::string host = "127.0.0.1");
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return *server_; }
  void start();
  int port() const { return port_; }
  // "<scheme>://<host>:<port><path>"
  std::string url(std::string_view path, std::string_view scheme = "http") const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string host_;
  int port_ = 0;
  std::thread thread_;
};

// A provider on `server` that answers every chat request with `pieces` as one chunked event
// stream, pausing `pause` after each piece.
void serve_event_stream(httplib::Server& server, std::vector<std::string> pieces,
                        std::chrono::milliseconds pause = std::chrono::milliseconds(0), int status = 200);

// A provider that streams the token "more" every 20 ms on /v1/chat/completions, to every
// request, and notes when a client goes away.
class EndlessEventServer {
 public:
  EndlessEventServer();
  std::string url() const { return server_.url("/v1/chat/completions"); }
  // Waits up to five seconds for a client to close its connection.
  bool wait_for_client_to_leave();
  void forget_leaving() { client_left_ = false; }

 private:
  LoopbackServer server_;
  std::atomic<bool> client_left_{false};
};

// A test authority and a certificate for 127.0.0.1 and localhost that it signed, minted afresh.
struct TestCertificates {
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  X509* authority = nullptr;
  EVP_PKEY* authority_key = nullptr;
  X509* server = nullptr;         // signed by the authority
  X509* self_signed = nullptr;    // the same name and key, signed by itself
  EVP_PKEY* server_key = nullptr;

  std::string authority_pem() const;
};

}  // namespace wren::testing

// A cpp-httplib server on a loopback address, on a port of its own, serving from a thread of
// its own until the test ends.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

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

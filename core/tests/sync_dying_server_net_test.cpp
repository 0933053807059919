// A git server that dies in the middle of a push ends that push with a sync failure; the
// process, whose SIGPIPE is left at its default (death), lives on.
#include <git2.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <random>

#include "error.hpp"
#include "git_service/handles.hpp"
#include "git_fixture.hpp"
#include "loopback_server.hpp"
#include "sync_devices.hpp"
#include "temp_dir.hpp"

namespace wren::git_service {
namespace {

using testing::LoopbackServer;
using testing::SyncDevice;
using testing::TestCertificates;

std::string pkt_line(std::string_view payload) {
  char length[5];
  std::snprintf(length, sizeof length, "%04zx", payload.size() + 4);
  return length + std::string(payload);
}

// An empty repository's advertisement for the service.
std::string advertisement(std::string_view service) {
  std::string body = pkt_line("# service=" + std::string(service) + "\n") + "0000";
  if (service == "git-receive-pack") {
    body += pkt_line(std::string(40, '0') + " capabilities^{}" + std::string(1, '\0') + "report-status ofs-delta\n");
  }
  return body + "0000";
}

// Advertises an empty repository, then goes away in the middle of each push: after its first
// 64 KiB the connection is closed for sending and then dropped unread, as a killed server's
// is, so the client is still writing when the reset comes.
struct DyingServer {
  DyingServer() : server(std::make_unique<httplib::SSLServer>(certs.server, certs.server_key)) {
    auto& http = server.server();
    http.set_socket_options([this](socket_t socket) { latest_socket = socket; });
    http.Get("/dying.git/info/refs", [](const httplib::Request& req, httplib::Response& res) {
      std::string service = req.get_param_value("service");
      res.set_header("Cache-Control", "no-cache");
      res.set_content(advertisement(service), "application/x-" + service + "-advertisement");
    });
    http.Post("/dying.git/git-receive-pack",
              [this](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
                size_t taken = 0;
                read([&](const char*, size_t length) { return (taken += length) < 64 * 1024; });
                ::shutdown(latest_socket, SHUT_WR);
                res.status = 500;
              });
    server.start();
    ca_file = dir.write("ca.pem", certs.authority_pem());
    git_service::ensure_libgit2();
    if (git_libgit2_opts(GIT_OPT_SET_SSL_CERT_LOCATIONS, ca_file.c_str(), nullptr) < 0) {
      throw std::runtime_error("cannot trust the test CA");
    }
  }
  // By name: the git library matches the certificate's DNS names only.
  std::string url() const { return "https://localhost:" + std::to_string(server.port()) + "/dying.git"; }

  TestCertificates certs;
  std::atomic<int> latest_socket{-1};  // one client at a time: the push's connection
  LoopbackServer server;
  testing::TempDir dir;
  std::string ca_file;
};

// Megabytes of text that deflate cannot shrink much, so the push is still sending when the
// connection goes.
std::string incompressible_note(size_t bytes) {
  std::mt19937_64 random(7);
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes);
  while (text.size() < bytes) text.push_back(digits[random() % 16]);
  return text;
}

TEST(DyingServer, APushCutOffMidwayFailsAndTheProcessLives) {
  DyingServer server;
  // The test server's library ignores SIGPIPE for the whole process; the default comes back.
  signal(SIGPIPE, SIG_DFL);
  SyncDevice device;
  device.save("big.md", incompressible_note(24 << 20));
  device.service.set_sync_remote(device.root(), server.url(), "");
  for (int attempt = 0; attempt < 4; ++attempt) {
    SCOPED_TRACE(attempt);
    try {
      device.service.sync_push(device.root(), "token", nullptr);
      ADD_FAILURE() << "the push reported success";
    } catch (const WrenError& error) {
      EXPECT_TRUE(error.is<SyncFailed>()) << error.display();
    }
  }
  // A SIGPIPE taken on the pushing thread is not left pending for someone else.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

}  // namespace
}  // namespace wren::git_service

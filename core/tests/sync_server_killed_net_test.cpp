// The git server goes away in the middle of a push, as a killed one does: the connection is
// reset while the pack is still being sent and nothing listens afterwards. The failure names
// the network, the recorded status never says up to date with that push outstanding, and once
// the server is back the next sync completes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "error.hpp"
#include "sync_devices.hpp"

namespace wren::git_service {
namespace {
using testing::SyncDevice;
using testing::SyncServer;
using testing::sync_failure;

int listen_on(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
    throw std::runtime_error("proxy: cannot listen");
  }
  return fd;
}

int connect_to(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Closing with a zero linger sends a reset, as the kernel does for a killed process's sockets.
void reset(int fd) {
  linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(fd);
}

// Plain http in front of the test server's loopback listener. Armed, it kills "the server" on
// the first push: once that request has sent `cut_after` bytes both sides are reset and the
// listener is closed, until restart().
class KillableServer {
 public:
  KillableServer() : port_(testing::free_loopback_port()) { restart(); }
  ~KillableServer() {
    stop_listening();
    for (auto& thread : pumps_) thread.join();
  }

  std::string url(const std::string& name) const {
    std::string direct = SyncServer::get().http_url(name);
    return "http://127.0.0.1:" + std::to_string(port_) + direct.substr(direct.find("/git/"));
  }
  void kill_during_next_push(size_t cut_after) {
    cut_after_ = cut_after;
    armed_ = true;
  }
  bool was_killed() const { return killed_; }
  void restart() {
    if (acceptor_.joinable()) acceptor_.join();  // it ended with its listener
    listener_ = listen_on(port_);
    acceptor_ = std::thread([this, fd = listener_.load()] { accept_loop(fd); });
  }

 private:
  void close_listener() {
    int fd = listener_.exchange(-1);
    if (fd >= 0) {
      ::shutdown(fd, SHUT_RDWR);  // wakes the accept
      ::close(fd);
    }
  }
  void stop_listening() {
    close_listener();
    if (acceptor_.joinable()) acceptor_.join();
  }

  void accept_loop(int fd) {
    while (true) {
      int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      pumps_.emplace_back([this, client] { pump(client); });
    }
  }

  void pump(int client) {
    int upstream = connect_to(upstream_port());
    if (upstream < 0) {
      reset(client);
      return;
    }
    bool pushing = false;
    size_t sent = 0;
    char buffer[16384];
    pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    while (::poll(fds, 2, 10000) > 0) {
      if (fds[0].revents) {
        ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        if (!pushing && std::string_view(buffer, static_cast<size_t>(n)).find("POST") != std::string_view::npos &&
            std::string_view(buffer, static_cast<size_t>(n)).find("git-receive-pack") != std::string_view::npos) {
          pushing = true;
        }
        sent += static_cast<size_t>(n);
        if (pushing && armed_ && sent > cut_after_) {
          armed_ = false;
          killed_ = true;
          reset(client);
          reset(upstream);
          close_listener();
          return;
        }
        if (::write(upstream, buffer, static_cast<size_t>(n)) != n) break;
      }
      if (fds[1].revents) {
        ssize_t n = ::read(upstream, buffer, sizeof buffer);
        if (n <= 0) break;
        if (::write(client, buffer, static_cast<size_t>(n)) != n) break;
      }
    }
    ::close(client);
    ::close(upstream);
  }

  static int upstream_port() {
    std::string direct = SyncServer::get().http_url("x");
    size_t colon = direct.rfind(':');
    return std::stoi(direct.substr(colon + 1));
  }

  int port_;
  std::atomic<int> listener_{-1};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> pumps_;
  std::atomic<bool> armed_{false};
  std::atomic<bool> killed_{false};
  std::atomic<size_t> cut_after_{0};
};

// Text that deflate cannot shrink much, so the pack is still on its way when the cut comes.
std::string incompressible_text(size_t bytes) {
  std::mt19937_64 random(11);
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  while (text.size() < bytes) text.push_back(digits[random() % 16]);
  return text + "\n";
}

TEST(ServerKilledMidPush, TheFailureNamesTheNetworkAndTheNextSyncCompletes) {
  SyncServer::new_remote();
  const std::string& token = SyncServer::get().token();
  KillableServer server;
  SyncDevice device;
  device.save("note.md", "first words\n");
  device.service.set_sync_remote(device.root(), server.url(SyncServer::last_name()), "");
  ASSERT_EQ(device.service.sync_push(device.root(), token, nullptr).state, SyncState::InSync);
  ASSERT_EQ(device.service.recorded_sync_status(device.root()).state, SyncState::InSync);

  device.save("big.md", incompressible_text(4 << 20));
  server.kill_during_next_push(256 * 1024);
  SyncFailed failure = sync_failure([&] { device.service.sync_push(device.root(), token, nullptr); });
  ASSERT_TRUE(server.was_killed());
  EXPECT_EQ(failure.kind, SyncError::Network) << failure.message;

  // With the server gone the status comes from what this device knows: a commit still to send.
  EXPECT_EQ(sync_failure([&] { device.service.sync_fetch(device.root(), token); }).kind, SyncError::Network);
  SyncStatus recorded = device.service.recorded_sync_status(device.root());
  EXPECT_EQ(recorded.state, SyncState::Ahead);
  EXPECT_GE(recorded.ahead, 1u);

  server.restart();
  device.service.sync_pull(device.root(), token, nullptr);
  EXPECT_EQ(device.service.sync_push(device.root(), token, nullptr).state, SyncState::InSync);
  EXPECT_EQ(device.service.recorded_sync_status(device.root()).state, SyncState::InSync);
  EXPECT_EQ(testing::bare_git(SyncServer::get().repo_path(SyncServer::last_name()), "show wren/_root:note.md"),
            "first words");
}

}  // namespace
}  // namespace wren::git_service

// A server that accepts the connection and then never says a word: the sync gives up once the
// silence outlasts its limit, with a sentence that says so, and the next sync works as usual.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "error.hpp"
#include "git_service/git_service.hpp"
#include "git_service/socket_stream.hpp"
#include "sync_devices.hpp"

namespace wren::git_service {
namespace {
using namespace std::chrono_literals;
using testing::SyncDevice;
using testing::SyncServer;

// Accepts on a loopback port and holds every connection open without reading or writing;
// closing them at the end releases a client that never gave up.
class SilentServer {
 public:
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("silent server: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd entry{listener_, POLLIN, 0};
        if (::poll(&entry, 1, 50) > 0) held_.push_back(::accept(listener_, nullptr, nullptr));
      }
    });
  }
  ~SilentServer() {
    stop_ = true;
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listener_);
  }
  std::string url(const std::string& scheme, const std::string& host) const {
    return scheme + "://" + host + ":" + std::to_string(port_) + "/notes.git";
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::vector<int> held_;
  std::thread thread_;
};

struct Outcome {
  bool finished = false;
  std::optional<SyncFailed> failure;
};

// Runs the sync step on a thread of its own and waits a generous while for it to end.
Outcome run_bounded(const std::function<void()>& step) {
  auto done = std::make_shared<std::promise<std::optional<SyncFailed>>>();
  std::future<std::optional<SyncFailed>> result = done->get_future();
  std::thread worker([step, done] {
    try {
      step();
      done->set_value(std::nullopt);
    } catch (const WrenError& error) {
      done->set_value(error.is<SyncFailed>() ? std::optional(error.as<SyncFailed>())
                                             : std::optional(SyncFailed{SyncError::Other, error.display()}));
    }
  });
  worker.detach();
  if (result.wait_for(30s) != std::future_status::ready) return {};
  return {true, result.get()};
}

TEST(SyncSilentServer, ASyncThatHearsNothingFailsAndTheNextOneWorks) {
  const std::string& token = SyncServer::get().token();
  set_silence_limit(500ms);
  SyncDevice a;
  a.save("n.md", "note\n");
  {
    SilentServer silent;
    for (const auto& url : {silent.url("http", "127.0.0.1"), silent.url("https", "localhost")}) {
      a.service.set_sync_remote(a.root(), url, "");
      for (int op : {0, 1, 2}) {
        Outcome outcome = run_bounded([&] {
          if (op == 0) a.service.sync_fetch(a.root(), token);
          if (op == 1) a.service.sync_pull(a.root(), token, nullptr);
          if (op == 2) a.service.sync_push(a.root(), token, nullptr);
        });
        ASSERT_TRUE(outcome.finished) << url << " op " << op << " still waits";
        ASSERT_TRUE(outcome.failure) << url << " op " << op << " reported success";
        EXPECT_EQ(outcome.failure->kind, SyncError::Network) << outcome.failure->message;
        EXPECT_EQ(outcome.failure->message,
                  "The sync server stopped answering: nothing arrived for 0.5 seconds, so the sync was stopped.");
      }
    }
  }
  set_silence_limit(DEFAULT_SILENCE_LIMIT);
  a.service.set_sync_remote(a.root(), SyncServer::new_remote(), "");
  EXPECT_EQ(a.service.sync_push(a.root(), token, nullptr).state, SyncState::InSync);
}

}  // namespace
}  // namespace wren::git_service

// A remote that refuses the token gets it once per sync, however many folders the sync covers:
// a server that slows down failed logins would otherwise make one sync take minutes.
#include <gtest/gtest.h>

#include <atomic>

#include "error.hpp"
#include "loopback_server.hpp"
#include "sync_devices.hpp"

namespace wren::git_service {
namespace {
using testing::SyncDevice;
using testing::sync_failure;

TEST(RefusedToken, IsSentOncePerSyncHoweverManyFoldersItCovers) {
  testing::LoopbackServer server;
  std::atomic<int> with_token{0};
  auto refuse = [&](const httplib::Request& request, httplib::Response& response) {
    if (request.has_header("Authorization")) ++with_token;
    response.status = 401;
    response.set_header("WWW-Authenticate", "Basic realm=\"git\"");
  };
  server.server().Get(R"(/.*)", refuse);
  server.server().Post(R"(/.*)", refuse);
  server.start();

  SyncDevice device;
  for (const char* note : {"n.md", "One/a.md", "Two/b.md", "Three/c.md"}) device.save(note, "words\n");
  device.service.set_sync_remote(device.root(), server.url("/notes.git"), "");
  const std::vector<std::pair<const char*, std::function<void()>>> syncs = {
      {"fetch", [&] { device.service.sync_fetch(device.root(), "not-the-token"); }},
      {"pull", [&] { device.service.sync_pull(device.root(), "not-the-token", nullptr); }},
      {"push", [&] { device.service.sync_push(device.root(), "not-the-token", nullptr); }},
  };
  for (const auto& [name, sync] : syncs) {
    with_token = 0;
    EXPECT_EQ(sync_failure(sync).kind, SyncError::AuthFailed) << name;
    EXPECT_EQ(with_token, 1) << name;
  }
}

}  // namespace
}  // namespace wren::git_service

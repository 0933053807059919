// Each failure of a sync gets its kind and changes no document and no tracking ref; tokens go
// only where they belong and are never written down.
#include <gtest/gtest.h>

#include <fstream>

#include "error.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "log.hpp"
#include "sync_devices.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using testing::bare_git;
using testing::SyncDevice;
using testing::SyncServer;
using testing::sync_failure;

// Provokes sync failures against the test server and checks, between the tests, the kind of each
// error, that documents and tracking references stay as they were, and that the token leaks
// nowhere. sync_failure runs one call and returns the failure it threw, so kind and message can be
// compared. SetUp gives each test a fresh remote, and refs and files are taken before and after as
// plain strings. read_tree_text joins the bytes of every regular file under a directory, so that a
// single search covers them all.
std::string read_tree_text(const fs::path& dir) {
  std::string text;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    text.append(std::istreambuf_iterator<char>(in), {});
  }
  return text;
}

class SyncFailuresTest : public ::testing::Test {
 protected:
  void SetUp() override { good_url = SyncServer::new_remote(); }
  const std::string& token() const { return SyncServer::get().token(); }
  std::string refs(const SyncDevice& device) const {
    // Name and hash together make a moved, added or removed reference change the string; with no
    // tracking reference it is empty. The quotes keep the shell from reading the parentheses.
    return device.shadow_git("", "for-each-ref '--format=%(refname) %(objectname)' refs/remotes");
  }
  std::string good_url;
};

TEST_F(SyncFailuresTest, EachFailureHasItsKindAndChangesNothing) {
  SyncDevice a;
  a.save("n.md", "a\n");
  a.service.set_sync_remote(a.root(), good_url, "");
  // This push has to succeed first, so that there is a tracking reference the failures below could
  // damage.
  a.service.sync_push(a.root(), token(), nullptr);
  // An unsent edit gives the failing pushes something to send and the failing pulls something they
  // could overwrite.
  a.save("n.md", "local edit\n");
  const std::string tracking = refs(a);
  const std::string files = a.files();

  struct Case {
    const char* what;
    std::string url;
    std::string token;
    SyncError kind;
  };
  auto& s = SyncServer::get();
  // Each case breaks one thing only. The last three use the right token, so their kind cannot come
  // from a refused login.
  const std::vector<Case> cases = {
      {"wrong token", good_url, "not-the-token", SyncError::AuthFailed},
      {"missing repository", s.https_url("no-such-repo"), token(), SyncError::RemoteNotFound},
      {"closed port", s.closed_port_url("x"), token(), SyncError::Network},
      {"unknown certificate", s.untrusted_url(SyncServer::last_name()), token(), SyncError::TlsCertificate},
  };
  for (const auto& c : cases) {
    a.service.set_sync_remote(a.root(), c.url, "");
    // 0 fetches, 1 pulls and 2 pushes, so each case meets all three calls before references and
    // files are compared.
    for (auto op : {0, 1, 2}) {
      SyncFailed failure = sync_failure([&] {
        if (op == 0) a.service.sync_fetch(a.root(), c.token);
        if (op == 1) a.service.sync_pull(a.root(), c.token, nullptr);
        if (op == 2) a.service.sync_push(a.root(), c.token, nullptr);
      });
      EXPECT_EQ(failure.kind, c.kind) << c.what << " op " << op << ": " << failure.message;
      EXPECT_EQ(failure.message.find(token()), std::string::npos);
    }
    EXPECT_EQ(refs(a), tracking) << c.what;
    EXPECT_EQ(a.files(), files) << c.what;
  }
}

TEST_F(SyncFailuresTest, PushesThatWouldLoseRemoteWorkAreRefused) {
  SyncDevice a;
  SyncDevice b;
  a.save("root.md", "r0\n");
  // A top-level folder has a history of its own beside the root's, so each can be refused
  // separately and under its own name.
  a.save("Sub/s.md", "s0\n");
  for (auto* d : {&a, &b}) d->service.set_sync_remote(d->root(), good_url, "");
  // The same round trip for both devices: after it they hold the same histories, and the refusals
  // below come only from the edits that follow.
  a.service.sync_push(a.root(), token(), nullptr);
  b.service.sync_pull(b.root(), token(), nullptr);
  b.service.sync_push(b.root(), token(), nullptr);
  a.service.sync_pull(a.root(), token(), nullptr);

  b.save("Sub/s.md", "s-b\n");
  b.service.sync_push(b.root(), token(), nullptr);
  // a has changed nothing in Sub, so that history is merely behind, and the message names the
  // folder.
  SyncFailed behind = sync_failure([&] { a.service.sync_push(a.root(), token(), nullptr); });
  EXPECT_EQ(behind.kind, SyncError::NotFastForward);
  EXPECT_EQ(behind.message, "The remote is ahead of this device for \"Sub\". Pull first.");

  // Brings Sub up to date, so the next refusal can only come from the root.
  a.service.sync_pull(a.root(), token(), nullptr);
  b.save("root.md", "r-b\n");
  b.service.sync_push(b.root(), token(), nullptr);
  // Now both sides have a root commit the other lacks, which gives the second message instead of
  // the first.
  a.save("root.md", "r-a\n");
  SyncFailed diverged = sync_failure([&] { a.service.sync_push(a.root(), token(), nullptr); });
  EXPECT_EQ(diverged.kind, SyncError::NotFastForward);
  EXPECT_EQ(diverged.message,
            "the workspace root has changes on the remote this device does not. Pull first \u2014 pushing over them "
            "would destroy the remote's history.");
  EXPECT_EQ(a.read("root.md"), "r-a\n");
}

TEST_F(SyncFailuresTest, APushTheServerDeclinesIsAFailure) {
  // The argument makes a remote that turns pushes down, so login and connection work and the
  // refusal arrives as the server's answer.
  std::string declining = SyncServer::new_remote(true);
  SyncDevice a;
  a.save("n.md", "a\n");
  a.service.set_sync_remote(a.root(), declining, "");
  SyncFailed failure = sync_failure([&] { a.service.sync_push(a.root(), token(), nullptr); });
  EXPECT_EQ(failure.kind, SyncError::Other) << failure.message;
  EXPECT_NE(failure.message.find("declined"), std::string::npos) << failure.message;
  // A tracking reference here would claim that the remote holds commits it declined; for the same
  // reason no last sync is recorded.
  EXPECT_EQ(refs(a), "");
  EXPECT_EQ(a.shadow_git("", "config wrensync.lastsync"), "");
  EXPECT_EQ(bare_git(SyncServer::get().repo_path(SyncServer::last_name()), "for-each-ref"), "");
}

TEST_F(SyncFailuresTest, CredentialsStayWithTheConfiguredHost) {
  SyncDevice a;
  a.save("n.md", "a\n");
  // Starts before the first sync, so that the log lines of every call below are collected.
  log::Capture capture;
  auto& s = SyncServer::get();

  // A redirect to another host is not followed, and nothing authenticated reaches that host.
  a.service.set_sync_remote(a.root(), s.redirecting_url(SyncServer::last_name()), "");
  SyncFailed redirected = sync_failure([&] { a.service.sync_push(a.root(), token(), nullptr); });
  // "no failure" is the text to expect when the call threw nothing; the kind of error is left open
  // here.
  EXPECT_NE(redirected.message, "no failure");
  // The space ends the port number: "5000 " does not match a line that starts with "50001 ".
  const std::string target = std::to_string(s.redirect_target_port()) + " ";
  for (const auto& line : s.access_log()) {
    if (line.starts_with(target)) {
      // The dash stands where an authenticated request would show its user.
      EXPECT_TRUE(line.starts_with(target + "- ")) << line;
    }
  }
  EXPECT_EQ(refs(a), "");

  // Plain http works on loopback.
  a.service.set_sync_remote(a.root(), s.http_url(SyncServer::last_name()), "");
  EXPECT_EQ(a.service.sync_push(a.root(), token(), nullptr).state, SyncState::InSync);
  EXPECT_EQ(a.service.sync_fetch(a.root(), token()).state, SyncState::InSync);

  // The second host only begins with "localhost", so the loopback exception has to compare the
  // whole name.
  for (const char* url : {"http://example.org/x.git", "http://localhost.example/x"}) {
    EXPECT_THROW(a.service.set_sync_remote(a.root(), url, ""), WrenError) << url;
  }

  // The token is in no log line, no error text and no file of the history.
  for (const auto& line : capture.lines()) EXPECT_EQ(line.find(token()), std::string::npos) << line;
  EXPECT_EQ(redirected.message.find(token()), std::string::npos);
  EXPECT_EQ(read_tree_text(a.data.path()).find(token()), std::string::npos);
}

}  // namespace
}  // namespace wren::git_service

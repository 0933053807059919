// Two devices syncing one workspace through a real git server over HTTPS.
#include <gtest/gtest.h>

#include "git_service/git_service.hpp"
#include "sync_devices.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using testing::bare_git;
using testing::SyncDevice;
using testing::SyncServer;

class SyncRoundTripTest : public ::testing::Test {
 protected:
  // Each test gets a fresh remote, and bare() finds its repository through the last created name,
  // so the two stay paired only while a test creates no further remote.
  void SetUp() override { url = SyncServer::new_remote(); }
  fs::path bare() const { return SyncServer::get().repo_path(SyncServer::last_name()); }
  const std::string& token() const { return SyncServer::get().token(); }
  std::string url;
};

TEST_F(SyncRoundTripTest, PushPullEditPushAndFastForward) {
  SyncDevice a;
  a.save("intro.md", "hello\n");
  a.save("old.md", "to be deleted\n");
  a.save("Notes/2024 Q1/plan.md", "plan v1\n");
  a.service.set_sync_remote(a.root(), url, "me");
  EXPECT_EQ(a.service.sync_fetch(a.root(), token()).state, SyncState::NeverSynced);

  SyncStatus pushed = a.service.sync_push(a.root(), token(), nullptr);
  EXPECT_EQ(pushed.state, SyncState::InSync);
  EXPECT_TRUE(pushed.last_sync_unix.has_value());
  // Each folder has its own branch under wren/, with its path percent-encoded into a single ref
  // component: "Notes/2024 Q1" becomes Notes%2F2024%20Q1. The root uses _root.
  EXPECT_EQ(bare_git(bare(), "for-each-ref '--format=%(refname)'"),
            "refs/heads/wren/Notes%2F2024%20Q1\nrefs/heads/wren/_root");
  EXPECT_EQ(bare_git(bare(), "show wren/_root:intro.md"), "hello");
  EXPECT_EQ(bare_git(bare(), "rev-parse wren/_root"), a.shadow_git("", "rev-parse HEAD"));

  // A new device starts from an empty folder.
  SyncDevice b;
  b.service.set_sync_remote(b.root(), url, "");
  SyncStatus fetched = b.service.sync_fetch(b.root(), token());
  EXPECT_EQ(fetched.state, SyncState::Behind);
  EXPECT_EQ(fetched.behind, 2u);  // the root and the folder that exists only on the remote
  EXPECT_FALSE(fs::exists(b.workspace.path() / "Notes"));  // a status check makes no folder
  EXPECT_FALSE(b.has("Notes/2024 Q1/plan.md"));

  PullResult pulled = b.service.sync_pull(b.root(), token(), nullptr);
  EXPECT_EQ(pulled.files_updated, (std::vector<std::string>{"Notes/2024 Q1/plan.md", "intro.md", "old.md"}));
  EXPECT_TRUE(pulled.conflicted_copies.empty());
  EXPECT_EQ(b.files(), "Notes/2024 Q1/plan.md=plan v1\n;intro.md=hello\n;old.md=to be deleted\n;");
  // The new device's first (empty) commit and the remote's history are joined, not replaced.
  EXPECT_EQ(pulled.state, SyncState::Ahead);
  // %P prints the parent hashes separated by spaces, so a space means a merge commit. The remote
  // does not have that merge yet, which is why the pull ends Ahead.
  EXPECT_EQ(b.shadow_git("", "log -1 --format=%P").find(' ') != std::string::npos, true);

  b.save("intro.md", "hello from b\n");
  // Deleted straight from disk with no save; the push below must pick the deletion up by itself.
  fs::remove(b.workspace.path() / "old.md");
  b.save("new.md", "new\n");
  b.save("Notes/2024 Q1/plan.md", "plan v2\n");
  EXPECT_EQ(b.service.sync_push(b.root(), token(), nullptr).state, SyncState::InSync);

  EXPECT_EQ(a.service.sync_fetch(a.root(), token()).state, SyncState::Behind);
  PullResult forwarded = a.service.sync_pull(a.root(), token(), nullptr);
  // Device a changed nothing since its push, so its branch simply moves forward. No merge commit
  // is made and nothing is left to send, unlike the first pull on b.
  EXPECT_EQ(forwarded.state, SyncState::InSync);
  // A deleted file is listed as updated too: old.md appears here but is gone from the files below.
  EXPECT_EQ(forwarded.files_updated,
            (std::vector<std::string>{"Notes/2024 Q1/plan.md", "intro.md", "new.md", "old.md"}));
  EXPECT_EQ(a.files(), "Notes/2024 Q1/plan.md=plan v2\n;intro.md=hello from b\n;new.md=new\n;");
  EXPECT_EQ(a.shadow_git("", "rev-parse HEAD"), bare_git(bare(), "rev-parse wren/_root"));
  // Moving the ref alone would leave the old files showing as differences; an empty diff proves
  // the working files moved with it.
  EXPECT_EQ(a.shadow_git("", "diff --name-only HEAD"), "");

  SyncStatus after = a.service.sync_fetch(a.root(), token());
  EXPECT_EQ(after.state, SyncState::InSync);
  // The time reported in the status is the one kept in the shadow repository's config.
  EXPECT_EQ(a.shadow_git("", "config wrensync.lastsync"), std::to_string(*after.last_sync_unix));
}

}  // namespace
}  // namespace wren::git_service

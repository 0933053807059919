// A fast-forward pull changes only what the history held: documents it never recorded (ignored
// ones) are the user's, whatever the remote's tip lacks or holds under the same name.
#include <gtest/gtest.h>

#include "git_service/git_service.hpp"
#include "sync_devices.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using testing::SyncDevice;
using testing::SyncServer;

TEST(SyncFastForward, LeavesWhatTheHistoryNeverHeld) {
  const std::string url = SyncServer::new_remote();
  const std::string& token = SyncServer::get().token();
  SyncDevice a;
  SyncDevice b;
  a.save("kept.md", "kept\n");
  a.save("gone.md", "gone\n");
  a.service.set_sync_remote(a.root(), url, "");
  a.service.sync_push(a.root(), token, nullptr);

  b.service.set_sync_remote(b.root(), url, "");
  b.service.sync_pull(b.root(), token, nullptr);
  fs::remove(b.workspace.path() / "gone.md");
  b.save("shared.md", "from b\n");
  b.service.sync_push(b.root(), token, nullptr);

  // Never recorded here: ignored before they were written.
  a.workspace.write(".gitignore", "private.md\nshared.md\ndrawing.svg\n");
  a.workspace.write("private.md", "secret\n");
  a.workspace.write("drawing.svg", "<svg/>\n");
  a.workspace.write("shared.md", "mine\n");

  PullResult pulled = a.service.sync_pull(a.root(), token, nullptr);
  EXPECT_EQ(pulled.state, SyncState::InSync);
  EXPECT_EQ(a.read("private.md"), "secret\n");
  EXPECT_EQ(a.read("drawing.svg"), "<svg/>\n");
  EXPECT_EQ(a.read("shared.md"), "mine\n");
  ASSERT_EQ(pulled.conflicted_copies.size(), 1u);
  EXPECT_EQ(a.read(pulled.conflicted_copies[0]), "from b\n");
  // What the history held and the remote dropped still leaves; the rest is as the remote has it.
  EXPECT_FALSE(a.has("gone.md"));
  EXPECT_EQ(a.read("kept.md"), "kept\n");
  EXPECT_EQ(pulled.files_updated, std::vector<std::string>{"gone.md"});
}

}  // namespace
}  // namespace wren::git_service

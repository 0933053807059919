// After encryption the sealed history replaces the readable one on the remote, and the
// readable copy the tracking reference kept leaves this disk. A remote branch that is gone is
// gone here too: a remote deleted and made anew takes the sealed history as well.
#include <gtest/gtest.h>

#include "encryption_fixture.hpp"
#include "error.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "sync_devices.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using testing::bare_git;
using testing::SyncDevice;
using testing::SyncServer;

void expect_nothing_readable(const SyncDevice& device, const fs::path& bare) {
  EXPECT_EQ(bare_git(bare, "show wren/_root:note.md").find("words only"), std::string::npos);
  EXPECT_NE(bare_git(bare, "show wren/_root:.wren-encryption"), "");
  // What the remote serves (a push cannot delete what an earlier one left unreachable there).
  const std::string remote_objects =
      testing::git(bare, "rev-list --objects --all | cut -d' ' -f1 | git -C '" + bare.string() + "' cat-file --batch")
          .out;
  EXPECT_EQ(remote_objects.find("words only"), std::string::npos);
  EXPECT_EQ(remote_objects.find("deeper words"), std::string::npos);
  for (const char* folder : {"", "Sub"}) {
    fs::path shadow = device.service.shadow_dir_for(folder[0] ? device.workspace.path() / folder : device.workspace.path());
    std::string stored = testing::inflated_objects(shadow);
    EXPECT_EQ(stored.find("words only"), std::string::npos) << folder;
    EXPECT_EQ(stored.find("deeper words"), std::string::npos) << folder;
  }
}

TEST(SyncRemoteReplaced, AfterEncryptionTheSealedHistoryReplacesTheReadableOne) {
  const std::string url = SyncServer::new_remote();
  const std::string name = SyncServer::last_name();
  const std::string& token = SyncServer::get().token();
  SyncDevice a;
  a.save("note.md", "words only this device should read\n");
  a.save("Sub/deep.md", "deeper words to keep private\n");
  a.service.set_sync_remote(a.root(), url, "");
  a.service.sync_push(a.root(), token, nullptr);

  const crypto::MasterKey key = a.service.enable_encryption(a.root());
  a.service.confirm_encryption(a.root(), key);
  EXPECT_TRUE(a.service.encryption_preflight(a.root()).already_pushed);  // the copy behind the old references
  const PullResult nothing_new = a.service.sync_pull(a.root(), token, &key);
  EXPECT_TRUE(nothing_new.files_updated.empty());
  EXPECT_TRUE(nothing_new.conflicted_copies.empty());
  EXPECT_EQ(a.service.sync_push(a.root(), token, &key).state, SyncState::InSync);
  const fs::path bare = SyncServer::get().repo_path(name);
  expect_nothing_readable(a, bare);
  EXPECT_EQ(a.read("note.md"), "words only this device should read\n");

  // The user deletes the repository on the host and makes it again, empty.
  fs::remove_all(SyncServer::get().repo_path(name));
  SyncServer::get().create_repo(name);
  EXPECT_EQ(a.service.sync_fetch(a.root(), token).state, SyncState::NeverSynced);
  EXPECT_FALSE(a.service.encryption_preflight(a.root()).already_pushed);
  a.service.sync_pull(a.root(), token, &key);
  EXPECT_EQ(a.service.sync_push(a.root(), token, &key).state, SyncState::InSync);
  expect_nothing_readable(a, bare);
}

}  // namespace
}  // namespace wren::git_service

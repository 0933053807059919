// A remote branch that is gone is gone here too: the fetch drops its tracking reference, so a
// remote deleted and made anew (as the advice after enabling encryption says) takes the sealed
// history, and the readable copy the old reference kept leaves this disk.
#include <gtest/gtest.h>

#include "encryption_fixture.hpp"
#include "error.hpp"
#include "git_service/git_service.hpp"
#include "sync_devices.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using testing::bare_git;
using testing::SyncDevice;
using testing::SyncServer;
using testing::sync_failure;

TEST(SyncRemoteReplaced, AfterEncryptionARecreatedRemoteTakesTheSealedHistory) {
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
  EXPECT_EQ(sync_failure([&] { a.service.sync_pull(a.root(), token, &key); }).kind, SyncError::UnrelatedHistory);

  // The user deletes the repository on the host and makes it again, empty.
  fs::remove_all(SyncServer::get().repo_path(name));
  SyncServer::get().create_repo(name);
  EXPECT_EQ(a.service.sync_fetch(a.root(), token).state, SyncState::NeverSynced);
  EXPECT_FALSE(a.service.encryption_preflight(a.root()).already_pushed);
  a.service.sync_pull(a.root(), token, &key);
  EXPECT_EQ(a.service.sync_push(a.root(), token, &key).state, SyncState::InSync);

  const fs::path bare = SyncServer::get().repo_path(name);
  EXPECT_EQ(bare_git(bare, "show wren/_root:note.md").find("words only"), std::string::npos);
  EXPECT_NE(bare_git(bare, "show wren/_root:.wren-encryption"), "");
  for (const char* folder : {"", "Sub"}) {
    fs::path shadow = a.service.shadow_dir_for(folder[0] ? a.workspace.path() / folder : a.workspace.path());
    std::string stored = testing::inflated_objects(shadow);
    EXPECT_EQ(stored.find("words only"), std::string::npos) << folder;
    EXPECT_EQ(stored.find("deeper words"), std::string::npos) << folder;
  }
}

}  // namespace
}  // namespace wren::git_service

// Which sync buttons the header bar shows, with their icons and help texts.
#include <gtest/gtest.h>

#include "encryption/encryption_model.hpp"
#include "support/manual_scheduler.hpp"
#include "support/user_defaults.hpp"
#include "sync/sync_toolbar_plan.hpp"
#include "sync_model_fixture.hpp"

namespace wren::app {
namespace {

using wrenfold_core::SyncState;

class SyncToolbarPlanTest : public ::testing::Test, public testing::SyncModelFixture {
 protected:
  std::shared_ptr<FolderSyncModel> folderModel(bool sharing) {
    defaults.setBoolean("wren.foldersync.enabled." + workspace.str(), sharing);
    auto model = FolderSyncModel::create(FolderSyncServices{core, defaults, keychain, clock, main, workers, workers,
                                                            [] { return int64_t(1'800'000'000); }, "Host"});
    model->setWorkspaceRoot(workspace.str());
    return model;
  }

  wren::testing::TempDir home;
  UserDefaults defaults{home.file("defaults.ini")};
  ManualScheduler clock;
};

TEST_F(SyncToolbarPlanTest, ShowsOnlyWhatTheWorkspaceHas) {
  auto folder = folderModel(false);
  auto git = openWith("", "tok");
  EXPECT_EQ(planSyncToolbar(*git, *folder, false), SyncToolbarPlan{});
  EXPECT_EQ(planSyncToolbar(*git, *folder, true), SyncToolbarPlan{}) << "no remote, no sharing, no provider";

  core->setSyncRemote(workspace.str(), kUrl, "ada");
  git->setWorkspaceRoot(workspace.str());
  EXPECT_EQ(planSyncToolbar(*git, *folder, true),
            (SyncToolbarPlan{std::nullopt, SyncButtonPlan{"content-loading-symbolic", "Git remote \u2014 Not synced yet"}}));

  folder->setEnabled(true);  // starts an exchange: waited for, so it ends before the test does
  for (int turn = 0; turn < 10000 && folder->isBusy(); ++turn) {
    main.drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const SyncToolbarPlan both = planSyncToolbar(*git, *folder, true);
  ASSERT_TRUE(both.folder);
  EXPECT_EQ(both.folder->helpText, "Sync now") << "a folder outside every provider has no name to give";
  EXPECT_EQ(both.folder->icon, kSyncNowIcon);
  EXPECT_TRUE(both.gitRemote);
}

TEST_F(SyncToolbarPlanTest, TheGitButtonFollowsTheFetchedStatusAndIsBusyWhileItsSyncRuns) {
  auto folder = folderModel(false);
  auto git = openWith(kUrl, "tok");
  core->fetchStatus = {SyncState::ahead, 2, 0, std::nullopt};
  std::mutex gate;
  gate.lock();
  workers.submit([&] { std::lock_guard hold(gate); });
  git->syncNow();
  EXPECT_TRUE(planSyncToolbar(*git, *folder, true).gitRemote->busy);
  gate.unlock();
  settle(*git);
  EXPECT_EQ(planSyncToolbar(*git, *folder, true).gitRemote,
            (SyncButtonPlan{"go-up-symbolic", "Git remote \u2014 2 changes to send", false}));
}

TEST_F(SyncToolbarPlanTest, AnEncryptedHistoryWithoutItsCodeHereSaysLocked) {
  auto folder = folderModel(false);
  const std::string code = core->enableEncryption(workspace.str());
  core->confirmEncryption(workspace.str(), code);
  auto git = openWith(kUrl, "tok");
  EXPECT_TRUE(git->isLocked());
  EXPECT_EQ(planSyncToolbar(*git, *folder, true).gitRemote,
            (SyncButtonPlan{kLockedIcon, std::string("Git remote \u2014 ") + kLockedHelp, false}));

  keychain.items[EncryptionModel::keychainAccount(core->encryptionKeyId(code))] = {code, false};
  git->refreshLocked();
  EXPECT_FALSE(git->isLocked());
  EXPECT_EQ(planSyncToolbar(*git, *folder, true).gitRemote->icon, "content-loading-symbolic");
}

// The window's encryption hands over the state it read; a state of another workspace is not this one's.
TEST_F(SyncToolbarPlanTest, TheEncryptionsOwnStateLocksTheGitButtonOfItsWorkspaceOnly) {
  auto git = openWith(kUrl, "tok");
  ASSERT_FALSE(git->isLocked());
  int notices = 0;
  git->changed.connect([&] { ++notices; });
  const wrenfold_core::WorkspaceCryptoStatus sealed{true, "0123456789abcdef"};

  git->followEncryption(workspace.str() + "-other", sealed);
  EXPECT_FALSE(git->isLocked());
  git->followEncryption(workspace.str(), sealed);
  EXPECT_TRUE(git->isLocked());
  EXPECT_EQ(notices, 1);

  keychain.items[EncryptionModel::keychainAccount(*sealed.keyId)] = {"the code", false};
  git->followEncryption(workspace.str(), sealed);
  EXPECT_FALSE(git->isLocked());
  EXPECT_EQ(notices, 2);
}

TEST(SyncStateIcon, EachStateHasItsIcon) {
  const std::pair<SyncState, const char*> cases[] = {
      {SyncState::inSync, "emblem-ok-symbolic"},          {SyncState::ahead, "go-up-symbolic"},
      {SyncState::behind, "go-down-symbolic"},            {SyncState::diverged, "media-playlist-shuffle-symbolic"},
      {SyncState::noRemote, "content-loading-symbolic"},  {SyncState::neverSynced, "content-loading-symbolic"}};
  for (const auto& [state, icon] : cases) EXPECT_STREQ(syncStateIcon(state), icon) << static_cast<int>(state);
}

}  // namespace
}  // namespace wren::app

// The git remote sync model: the token's place in the keyring, saving and removing the remote,
// and the runs' order, gate and outcome.
#include <gtest/gtest.h>

#include "sync_model_fixture.hpp"

namespace wren::app {
namespace {

using testing::syncFailure;
using wrenfold_core::SyncError;
using wrenfold_core::SyncState;

class SyncModelTest : public ::testing::Test, public testing::SyncModelFixture {};

// ---- runs ----

TEST_F(SyncModelTest, ARunWithoutATokenCallsNothingAndAsksForOne) {
  auto model = openWith(kUrl, std::nullopt);
  model->syncNow();
  model->testConnection();
  EXPECT_FALSE(model->isBusy());
  main.drain();
  EXPECT_TRUE(core->callsSoFar().empty());
  EXPECT_EQ(model->errorKind(), SyncError::authFailed);
  EXPECT_TRUE(model->errorIsAuthFailure());
  EXPECT_EQ(model->errorMessage(), SyncModel::kNoTokenMessage);
}

TEST_F(SyncModelTest, AStoredEmptyTokenCountsAsStoredAndIsPassedOn) {
  auto model = openWith(kUrl, "");
  EXPECT_TRUE(model->hasStoredToken());
  model->testConnection();
  settle(*model);
  EXPECT_EQ(core->tokens, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(model->successMessage(), SyncModel::kConnectedMessage);
}

TEST_F(SyncModelTest, SyncPullsThenPushesThenFetchesTheStatusWithTheStoredToken) {
  core->fetchStatus = {SyncState::ahead, 2, 0, 1'800'000'100};
  auto model = openWith(kUrl, "tok-1");
  model->syncNow();
  EXPECT_TRUE(model->isBusy());
  settle(*model);
  EXPECT_EQ(core->calls, (std::vector<std::string>{"pull", "push", "fetch"}));
  EXPECT_EQ(core->tokens, (std::vector<std::string>{"tok-1", "tok-1", "tok-1"}));
  EXPECT_EQ(model->status(), core->fetchStatus);
  EXPECT_EQ(model->successMessage(), SyncModel::kSyncedMessage);
  EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST_F(SyncModelTest, APushFailureShowsBesideThePullsListsAndTheFreshStatus) {
  core->pullResult = {SyncState::inSync, {"notes/a.md", "notes/b.md"}, {"notes/a (conflicted copy).md"}, {}};
  core->pushFailure = syncFailure(SyncError::notFastForward, "rejected");
  core->fetchStatus = {SyncState::diverged, 1, 1, std::nullopt};
  auto model = openWith(kUrl, "tok");
  // What the window showed when each notice came: the pull's lists arrive while the run still runs.
  bool listsShownWhileBusy = false;
  model->changed.connect([&] { listsShownWhileBusy |= model->isBusy() && !model->lastPullUpdated().empty(); });
  model->syncNow();
  settle(*model);
  EXPECT_TRUE(listsShownWhileBusy);
  EXPECT_EQ(model->lastPullUpdated(), core->pullResult.filesUpdated);
  EXPECT_EQ(model->conflictedCopies(), core->pullResult.conflictedCopies);
  EXPECT_EQ(model->errorKind(), SyncError::notFastForward);
  EXPECT_EQ(model->errorMessage(), core->describeSyncError(SyncError::notFastForward, "rejected"));
  EXPECT_EQ(model->successMessage(), std::nullopt);
  EXPECT_EQ(model->status(), core->fetchStatus);
}

TEST_F(SyncModelTest, AFailedPullPushesNothingAndAFailedStatusFetchFallsBackToTheRecordedStatus) {
  core->pullFailure = syncFailure(SyncError::network);
  core->fetchFailure = syncFailure(SyncError::network);
  auto model = openWith(kUrl, "tok");
  const auto before = model->status();
  model->syncNow();
  settle(*model);
  EXPECT_EQ(core->calls, (std::vector<std::string>{"pull", "fetch"}));
  EXPECT_EQ(model->errorKind(), SyncError::network);
  EXPECT_EQ(model->status(), before);
}

TEST_F(SyncModelTest, AFailedPushWithTheRemoteGoneShowsWhatTheHistoryRecordsNotTheLastGoodStatus) {
  auto model = openWith(kUrl, "tok");
  model->syncNow();
  settle(*model);
  ASSERT_EQ(model->status()->state, SyncState::inSync);
  core->pushFailure = syncFailure(SyncError::network);
  core->fetchFailure = syncFailure(SyncError::network);
  model->syncNow();
  settle(*model);
  EXPECT_EQ(model->errorKind(), SyncError::network);
  // Nothing was ever pushed to this remote: the history says so, and the window with it.
  EXPECT_EQ(model->status(), core->recordedSyncStatus(workspace.str()));
  EXPECT_NE(model->status()->state, SyncState::inSync);
}

TEST_F(SyncModelTest, WhereThisDevicesTextWentIsToldOncePerPullThatMovedIt) {
  core->pullResult = {SyncState::inSync, {"Welcome.md"}, {}, {"Welcome (conflicted copy 2026-01-02 0304).md"}};
  auto model = openWith(kUrl, "tok");
  int pulls = 0;
  model->pulled.connect([&] { ++pulls; });
  model->syncNow();
  settle(*model);
  EXPECT_EQ(pulls, 1);
  EXPECT_EQ(model->movedOwnText(), core->pullResult.movedOwnText);
  model->acknowledgeMovedOwnText();
  EXPECT_TRUE(model->movedOwnText().empty());
  // The next pull moved nothing: the notice does not come back.
  core->pullResult = {SyncState::inSync, {}, {}, {}};
  model->syncNow();
  settle(*model);
  EXPECT_TRUE(model->movedOwnText().empty());
}

TEST_F(SyncModelTest, APullWithoutConflictedCopiesKeepsTheUnacknowledgedOnes) {
  core->pullResult = {SyncState::inSync, {"a.md"}, {"a (conflicted copy).md"}, {}};
  auto model = openWith(kUrl, "tok");
  model->syncNow();
  settle(*model);
  core->pullResult = {SyncState::inSync, {}, {}, {}};
  model->syncNow();
  settle(*model);
  EXPECT_EQ(model->conflictedCopies(), (std::vector<std::string>{"a (conflicted copy).md"}));
  EXPECT_TRUE(model->lastPullUpdated().empty()) << "the updated list is always the last pull's";
  model->acknowledgeConflictedCopies();
  EXPECT_TRUE(model->conflictedCopies().empty());
}

TEST_F(SyncModelTest, ARunAskedForWhileOneRunsIsDroppedWithoutTouchingTheMessages) {
  auto model = openWith(kUrl, "tok");
  std::mutex gate;
  gate.lock();  // holds the worker before the first run
  workers.submit([&] { std::lock_guard hold(gate); });
  model->syncNow();
  ASSERT_TRUE(model->isBusy());
  model->dismissMessages();
  model->testConnection();
  model->syncNow();
  gate.unlock();
  settle(*model);
  EXPECT_EQ(core->calls, (std::vector<std::string>{"pull", "push", "fetch"}));
  EXPECT_EQ(model->successMessage(), SyncModel::kSyncedMessage);
}

TEST_F(SyncModelTest, ARunOfAWorkspaceTheModelLeftOrOfAModelThatIsGoneAppliesNothing) {
  core->pullResult = {SyncState::inSync, {"a.md"}, {"a (conflicted copy).md"}, {}};
  auto model = openWith(kUrl, "tok");
  std::mutex gate;
  gate.lock();
  workers.submit([&] { std::lock_guard hold(gate); });
  model->syncNow();
  model->setWorkspaceRoot(std::nullopt);
  gate.unlock();
  settle(*model);
  EXPECT_EQ(model->status(), std::nullopt);
  EXPECT_TRUE(model->conflictedCopies().empty());
  EXPECT_EQ(model->successMessage(), std::nullopt);

  auto gone = openWith(kUrl, "tok");
  gate.lock();
  workers.submit([&] { std::lock_guard hold(gate); });
  gone->syncNow();
  gone.reset();
  gate.unlock();
  for (int turn = 0; turn < 1000 && core->callsSoFar().size() < 6; ++turn)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_NO_FATAL_FAILURE(main.drain());
}

// ---- the remote and its token ----

TEST_F(SyncModelTest, SavingStoresTheRemoteAndATypedTokenForAllDevices) {
  auto model = openWith("", std::nullopt);
  EXPECT_EQ(model->status()->state, SyncState::noRemote);
  model->setUrlDraft(kUrl);
  model->setUsernameDraft("ada");
  model->setTokenDraft("tok-new");
  model->saveRemote();
  EXPECT_EQ(keychain.items.at(account()), (std::pair<std::string, bool>{"tok-new", false}));
  EXPECT_TRUE(model->hasStoredToken());
  EXPECT_EQ(model->tokenDraft(), "");
  EXPECT_EQ(model->successMessage(), SyncModel::kSavedMessage) << "survives the token field being emptied";
  EXPECT_EQ(model->status(), (wrenfold_core::SyncStatus{SyncState::neverSynced, 0, 0, std::nullopt}));
  const auto stored = core->getSyncRemote(workspace.str());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->url, kUrl);
  EXPECT_EQ(stored->username, "ada");

  // Saving again with the token field empty keeps the stored token.
  model->setUsernameDraft("ada2");
  model->saveRemote();
  EXPECT_EQ(keychain.items.at(account()).first, "tok-new");
}

struct RejectedSave {
  const char* name;
  const char* url;
  const char* token;
};

class SyncModelRejectedSaveTest : public SyncModelTest, public ::testing::WithParamInterface<RejectedSave> {};

TEST_P(SyncModelRejectedSaveTest, KeepsTheFieldsAsTypedAndTheKeyringAndRemoteAsTheyWere) {
  const RejectedSave& c = GetParam();
  auto model = openWith(kUrl, "old-token");
  model->setUrlDraft(c.url);
  model->setUsernameDraft(" ada ");
  model->setTokenDraft(c.token);
  model->saveRemote();
  EXPECT_EQ(model->urlDraft(), c.url);
  EXPECT_EQ(model->usernameDraft(), " ada ");
  EXPECT_EQ(model->tokenDraft(), c.token);
  EXPECT_EQ(keychain.items.at(account()).first, "old-token");
  EXPECT_EQ(core->getSyncRemote(workspace.str())->url, kUrl);
  ASSERT_TRUE(model->errorMessage());
  EXPECT_EQ(model->errorKind(), std::nullopt);
  EXPECT_EQ(model->successMessage(), std::nullopt);
  EXPECT_EQ(model->errorMessage()->find("s3cret"), std::string::npos) << *model->errorMessage();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SyncModelRejectedSaveTest,
    ::testing::Values(RejectedSave{"UserinfoInTheUrl", "https://ada:s3cret@git.example.org/n.git", "s3cret-1"},
                      RejectedSave{"PlainHttpToAnotherHost", "http://git.example.org/n.git", "s3cret-2"},
                      RejectedSave{"NotAUrl", "   ", "s3cret-3"},
                      RejectedSave{"TokenWithALineBreak", "https://git.example.org/other.git", "s3cret\r\nX-Evil: 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncModelTest, ATokenWithALineBreakIsRefusedWithItsOwnSentence) {
  auto model = openWith(kUrl, std::nullopt);
  model->setTokenDraft("abc\ndef");
  model->saveRemote();
  EXPECT_EQ(model->errorMessage(), "The sync token contains a line break. Paste the token again without it.");
  EXPECT_FALSE(model->hasStoredToken());
  EXPECT_TRUE(keychain.items.empty());
}

TEST_F(SyncModelTest, AKeyringThatRefusesTheTokenIsReportedAndNoTokenIsClaimed) {
  auto model = openWith("", std::nullopt);
  keychain.mode = testing::FakeKeychain::Mode::refusesWrites;
  model->setUrlDraft(kUrl);
  model->setTokenDraft("tok");
  model->saveRemote();
  EXPECT_FALSE(model->hasStoredToken());
  EXPECT_EQ(model->tokenDraft(), "tok") << "kept for another try";
  EXPECT_EQ(model->successMessage(), std::nullopt);
  ASSERT_TRUE(model->errorMessage());
  EXPECT_NE(model->errorMessage()->find("keyring"), std::string::npos);
  EXPECT_EQ(model->status()->state, SyncState::neverSynced) << "the remote itself was saved";
}

TEST_F(SyncModelTest, DisconnectingRemovesTheRemoteAndTheToken) {
  auto model = openWith(kUrl, "tok");
  model->disconnect();
  EXPECT_EQ(keychain.items.count(account()), 0u);
  EXPECT_FALSE(model->hasStoredToken());
  EXPECT_EQ(model->status()->state, SyncState::noRemote);
  EXPECT_EQ(model->urlDraft(), "");
  EXPECT_EQ(core->getSyncRemote(workspace.str()), std::nullopt);
}

TEST_F(SyncModelTest, TypingADifferentTextHidesASuccessButNotAnError) {
  auto model = openWith(kUrl, "tok");
  model->saveRemote();
  model->setUrlDraft(kUrl);  // the same text
  EXPECT_EQ(model->successMessage(), SyncModel::kSavedMessage);
  model->setTokenDraft("x");
  EXPECT_EQ(model->successMessage(), std::nullopt);

  model->setUrlDraft("ftp://x");
  model->saveRemote();
  ASSERT_TRUE(model->errorMessage());
  model->setUsernameDraft("someone");
  EXPECT_TRUE(model->errorMessage());
}

// ---- the workspace ----

TEST_F(SyncModelTest, PointingAtAWorkspaceLoadsItsRemoteAndAtNoneClearsEverything) {
  auto model = openWith(kUrl, "tok");
  EXPECT_EQ(model->urlDraft(), kUrl);
  EXPECT_EQ(model->usernameDraft(), "ada");
  EXPECT_TRUE(model->hasStoredToken());
  EXPECT_EQ(model->status()->state, SyncState::neverSynced);
  model->setTokenDraft("typed");
  model->setWorkspaceRoot(std::nullopt);
  EXPECT_EQ(model->status(), std::nullopt);
  EXPECT_EQ(model->urlDraft(), "");
  EXPECT_EQ(model->tokenDraft(), "");
  EXPECT_FALSE(model->hasStoredToken());
  model->saveRemote();
  EXPECT_EQ(model->errorMessage(), std::nullopt) << "nothing happens without a workspace";
}

TEST_F(SyncModelTest, AWorkspaceWhoseRemoteCannotBeReadShowsWhyAndClearsTheDrafts) {
  auto model = openWith(kUrl, "tok");
  model->setTokenDraft("typed");
  core->remoteUnreadable = true;
  model->setWorkspaceRoot(workspace.str());
  EXPECT_EQ(model->errorMessage(), "open shadow: permission denied");
  EXPECT_EQ(model->status(), std::nullopt);
  EXPECT_EQ(model->urlDraft(), "");
  EXPECT_EQ(model->usernameDraft(), "");
  EXPECT_EQ(model->tokenDraft(), "");
}

}  // namespace
}  // namespace wren::app

// What the git remote form shows as the model moves: prompts, enabled buttons, status and result.
#include <gtest/gtest.h>

#include "sync/git_remote_controls_plan.hpp"
#include "sync_model_fixture.hpp"

namespace wren::app {
namespace {

using Plan = GitRemoteControlsPlan;
using wrenfold_core::SyncState;

// No window is needed: the plan is worked out from the model alone, so these tests set the model
// up, ask for a plan and compare its values.
class GitRemoteControlsPlanTest : public ::testing::Test, public testing::SyncModelFixture {};

TEST_F(GitRemoteControlsPlanTest, WithoutAWorkspaceOnlyTheUrlDecidesAndNothingElseShows) {
  auto model = makeModel();
  // A default plan with the prompt filled in stands for an empty form. Comparing the whole struct
  // means that a button, status or message turning up unasked fails the test, whichever field it
  // is in.
  Plan nothing;
  nothing.tokenPrompt = "Personal access token";
  EXPECT_EQ(planGitRemoteControls(*model), nothing);
  // Two blanks are still text in the URL field, so Save is offered. There is no workspace, so no
  // status and no Disconnect appear beside it.
  model->setUrlDraft("  ");
  model->setTokenDraft("typed");
  const Plan plan = planGitRemoteControls(*model);
  EXPECT_TRUE(plan.canSave) << "blanks are the core's to refuse";
  EXPECT_FALSE(plan.canTest) << "a typed token is not a saved one";
  EXPECT_EQ(plan.status, std::nullopt);
  EXPECT_FALSE(plan.canDisconnect);
}

// Starts with a workspace that has neither a remote nor a token. The plan is read straight after
// saveRemote returns, with no settling in between, so the saved state must already be in the model
// by then.
TEST_F(GitRemoteControlsPlanTest, SavingWithATokenShowsNotSyncedYetTheSavedTokenAndDisconnect) {
  auto model = openWith("", std::nullopt);
  EXPECT_FALSE(planGitRemoteControls(*model).canDisconnect) << "no remote";
  model->setUrlDraft(kUrl);
  model->setTokenDraft("tok");
  model->saveRemote();
  const Plan plan = planGitRemoteControls(*model);
  EXPECT_EQ(plan.tokenPrompt, "Token saved \u2014 type to replace");
  // The second value is the name of the icon shown beside the text.
  EXPECT_EQ(plan.status, (Plan::StatusLine{"Not synced yet", "content-loading-symbolic"}));
  EXPECT_EQ(plan.success, SyncModel::kSavedMessage);
  EXPECT_TRUE(plan.canTest);
  EXPECT_TRUE(plan.canDisconnect);
}

TEST_F(GitRemoteControlsPlanTest, ASyncsResultCountsTheNotesItsPullUpdated) {
  auto model = openWith(kUrl, "tok");
  // Three names give a plural, one gives a singular, and an empty list gives no line at all rather
  // than "0 notes updated".
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{"a.md", "b.md", "c.md"}, "3 notes updated"}, {{"a.md"}, "1 note updated"}, {{}, std::nullopt}};
  for (const auto& [updated, summary] : cases) {
    core->pullResult = {SyncState::inSync, updated, {}, {}};
    model->syncNow();
    // Read before settle lets the run finish, so the model is still busy and the test button must
    // be off even though a token is saved.
    EXPECT_FALSE(planGitRemoteControls(*model).canTest) << "busy";
    settle(*model);
    const Plan plan = planGitRemoteControls(*model);
    EXPECT_EQ(plan.success, SyncModel::kSyncedMessage);
    EXPECT_EQ(plan.pullSummary, summary) << updated.size();
  }
  // The pull keeps the result of the last case and still succeeds, so this run fails at its push.
  core->pushFailure = testing::syncFailure(wrenfold_core::SyncError::authFailed);
  model->syncNow();
  settle(*model);
  const Plan failed = planGitRemoteControls(*model);
  EXPECT_TRUE(failed.error);
  EXPECT_EQ(failed.success, std::nullopt) << "an error hides the success block";
  EXPECT_EQ(failed.pullSummary, std::nullopt);
}

}  // namespace
}  // namespace wren::app

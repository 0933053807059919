// The folder sync model: the exchange's gate and decisions, outcome routing, devices and removal.
#include <gtest/gtest.h>

#include <filesystem>

#include "folder_sync_fixture.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;
using wrenfold_core::SyncTrigger;
using testing::bytesOf;

class FolderSyncModelTest : public ::testing::Test, public testing::FolderSyncFixture {
 protected:
  // Tests put the switch and the device files in place before calling this, because the model
  // already lists the folder's devices once the workspace is set, without any exchange.
  std::shared_ptr<FolderSyncModel> open() {
    auto model = makeModel();
    model->setWorkspaceRoot(workspace.str());
    return model;
  }
  // The plans are recorded on the worker's thread, so their count is read under the core's lock.
  size_t planCount() {
    std::lock_guard lock(core->mutex);
    return core->plans.size();
  }
};

// ---- the gate ----

TEST_F(FolderSyncModelTest, ACallWhileAnExchangeRunsIsDroppedAndChangesNothing) {
  enable();
  auto model = open();
  std::mutex gate;
  gate.lock();  // holds the worker inside the first exchange
  // This job is queued ahead of the exchange and blocks on the mutex, so the exchange stays
  // pending and the model busy until the test unlocks it.
  workers.submit([&] { std::lock_guard hold(gate); });
  model->sync(SyncTrigger::appForegrounded, false);
  ASSERT_TRUE(model->isBusy());
  // Even a request from the user is dropped while busy. It must not touch the status line either,
  // since the running exchange will set that.
  model->sync(SyncTrigger::appForegrounded, true);
  EXPECT_EQ(model->statusLine(), std::nullopt);
  gate.unlock();
  // After settling, the main queue is drained once more, so a second exchange that had been queued
  // would have had its chance to show up as a second plan.
  settle(*model);
  main.drain();
  EXPECT_EQ(planCount(), 1u) << "the second call was dropped, not queued";
}

TEST_F(FolderSyncModelTest, WhatWaitsForTheExchangeRunsOnlyOnceItsOutcomeIsIn) {
  enable();
  auto model = open();
  std::vector<std::string> order;
  // On an idle model the callback runs inside this call, which is why its entry comes first.
  model->whenIdle([&] { order.push_back("idle at once"); });
  std::mutex gate;
  gate.lock();  // holds the worker inside the exchange
  workers.submit([&] { std::lock_guard hold(gate); });
  model->sync(SyncTrigger::appForegrounded, false);
  // Records a change only when the model is idle again, that is, when the outcome has been
  // applied; changes signalled while it is busy are ignored.
  model->changed.connect([&] {
    if (!model->isBusy()) order.push_back("exchange applied");
  });
  model->whenIdle([&] { order.push_back("check"); });
  // Delivers all that is due on the main queue while the worker is still held, so a callback that
  // ran too early would be caught here.
  main.drain();
  EXPECT_EQ(order, std::vector<std::string>{"idle at once"}) << "nothing waits on a running exchange";
  gate.unlock();
  settle(*model);
  main.drain();
  // Listeners to the change hear of the outcome before the waiting callback runs, so that callback
  // can rely on a model that is up to date.
  EXPECT_EQ(order, (std::vector<std::string>{"idle at once", "exchange applied", "check"}));
}

// "planned" is compared only when "runs" is true; the rows that expect no exchange leave it at its
// default.
struct GateCase {
  const char* name;
  bool enabled, userInitiated;
  SyncTrigger trigger;
  bool runs;
  SyncTrigger planned;  // the trigger the core is asked with
};

class FolderSyncGateTest : public FolderSyncModelTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(FolderSyncGateTest, DecidesWhetherAndHowTheCoreIsAsked) {
  const GateCase& c = GetParam();
  if (c.enabled) enable();
  auto model = open();
  model->sync(c.trigger, c.userInitiated);
  settle(*model);
  ASSERT_EQ(planCount(), c.runs ? 1u : 0u);
  if (c.runs) {
    EXPECT_EQ(core->plans[0].first, c.planned);
  }
}

// Automatic triggers need the switch and reach the core unchanged. A user's request runs with the
// switch off as well, and the core is asked with appBackgrounding although the call said
// appForegrounded.
INSTANTIATE_TEST_SUITE_P(
    Triggers, FolderSyncGateTest,
    ::testing::Values(
        GateCase{"AutomaticWithSharingOff", false, false, SyncTrigger::appForegrounded, false, {}},
        GateCase{"PeriodicWithSharingOff", false, false, SyncTrigger::periodic, false, {}},
        GateCase{"SyncNowWithSharingOff", false, true, SyncTrigger::appForegrounded, true, SyncTrigger::appBackgrounding},
        GateCase{"Activation", true, false, SyncTrigger::appForegrounded, true, SyncTrigger::appForegrounded},
        GateCase{"Periodic", true, false, SyncTrigger::periodic, true, SyncTrigger::periodic},
        GateCase{"SyncNow", true, true, SyncTrigger::appForegrounded, true, SyncTrigger::appBackgrounding}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing workspace stops even a user's request, and does so before the model turns busy, so
// there is nothing to settle.
TEST_F(FolderSyncModelTest, NoWorkspaceMeansNoExchange) {
  auto model = makeModel();
  model->sync(SyncTrigger::appForegrounded, true);
  EXPECT_FALSE(model->isBusy());
  EXPECT_EQ(planCount(), 0u);
}

// ---- decisions ----

TEST_F(FolderSyncModelTest, AUserRequestImportsEvenWhenThePlanDoesNot) {
  // The arguments are the file name's stem, the id claimed inside the refs file, the label, and
  // the time last seen.
  publish("other", "other", "Laptop", 5);
  auto model = open();
  model->sync(SyncTrigger::appForegrounded, true);
  settle(*model);
  EXPECT_EQ(core->imports, std::vector<std::string>{"other"});
  // Only the import is forced by the user's request; whether to export is still the plan's
  // decision.
  EXPECT_EQ(core->exports, 0);
  EXPECT_EQ(model->statusLine(), "Brought in history from Laptop.");
  EXPECT_EQ(model->successMessage(), "Brought in history from Laptop.");
}

TEST_F(FolderSyncModelTest, TheFingerprintIsRememberedOnlyAfterAnImportRan) {
  enable();
  publish("other", "other", "Laptop", 5);
  auto model = open();
  // Runs one exchange with the given plan and returns the flag the core was handed when asked for
  // that plan, so each result reflects what earlier runs remembered and not what this run does.
  const auto changedFlagOfRun = [&](bool import) {
    core->plan.import = import;
    model->sync(SyncTrigger::periodic, false);
    settle(*model);
    return core->plans.back().second.otherDevicesChanged;
  };
  EXPECT_TRUE(changedFlagOfRun(false)) << "nothing remembered yet";
  EXPECT_TRUE(changedFlagOfRun(true)) << "a run without import remembered nothing";
  EXPECT_FALSE(changedFlagOfRun(false)) << "remembered after the import";
  // Only the file's time is changed, not its content, so the fingerprint has to take the
  // modification time into account. A whole hour makes the difference certain even where file
  // times are coarse.
  fs::last_write_time(workspace.path() / ".wren/history/other.refs", fs::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_TRUE(changedFlagOfRun(false)) << "another device rewrote its refs";
}

TEST_F(FolderSyncModelTest, AnImportThatChangedNothingLeavesTheLabelOutAndSkipsThisDevice) {
  // The fake core now reports that the import changed no folder. The other device is still
  // imported, yet the status line must not claim that its history was brought in.
  core->importedFolders.clear();
  publish("me", "me", "Mine", 5);
  publish("other", "other", "Laptop", 5);
  auto model = open();
  model->sync(SyncTrigger::appForegrounded, true);
  settle(*model);
  EXPECT_EQ(core->imports, std::vector<std::string>{"other"});
  EXPECT_EQ(model->statusLine(), "Everything is already up to date.");
}

TEST_F(FolderSyncModelTest, AReissuedIdNamesTheFilesAndIsStoredKeepingLabelAndNonce) {
  enable();
  core->plan.export_ = true;
  // The core hands back a pack, a refs file, the id both were written under, and a flag saying
  // that the id is new.
  core->exportResult = wrenfold_core::HistoryExport{bytesOf("P"), bytesOf("new-id|Mine|9"), "new-id", true};
  auto model = open();
  model->sync(SyncTrigger::appBackgrounding, false);
  settle(*model);
  EXPECT_TRUE(fs::exists(workspace.path() / ".wren/history/new-id.pack"));
  EXPECT_TRUE(fs::exists(workspace.path() / ".wren/history/new-id.refs"));
  // Only the id is replaced. The label and the nonce carry over, and the new id also goes to the
  // user defaults, so the next start uses it.
  EXPECT_EQ(model->identity(), (wrenfold_core::DeviceIdentity{"new-id", "Mine", "nonce-me"}));
  EXPECT_EQ(defaults.string("wren.device.id"), "new-id");
  EXPECT_EQ(keychain.items.at("wren-device-instance-nonce").first, "nonce-me");
  ASSERT_FALSE(model->devices().empty());
  // The device list is compared with the new id; against the old one, this device would look like
  // a stranger in its own list.
  EXPECT_TRUE(model->devices()[0].isThisDevice);
}

TEST_F(FolderSyncModelTest, TheExportTimeIsPassedToTheNextPlan) {
  enable();
  core->plan.export_ = true;
  core->exportResult = wrenfold_core::HistoryExport{bytesOf("P"), bytesOf("me|Mine|9"), "me", false};
  auto model = open();
  model->sync(SyncTrigger::appBackgrounding, false);
  settle(*model);
  EXPECT_EQ(core->plans[0].second.lastExportAt, std::nullopt);
  // The clock moves on only after the first exchange has settled. The second plan must therefore
  // get 1'800'000'000 as the export time and 1'800'000'123 as the present, 123 seconds apart.
  now = 1'800'000'123;
  model->sync(SyncTrigger::periodic, false);
  settle(*model);
  EXPECT_EQ(core->plans[1].second.lastExportAt, 1'800'000'000);
  EXPECT_EQ(core->plans[1].second.now, 1'800'000'123);
}

// ---- outcome routing ----

struct RoutingCase {
  // The last three flags say which messages must be present after the run, not what they contain.
  const char* name;
  bool userInitiated;
  bool fails;
  bool statusLine, errorMessage, successMessage;
};

class FolderSyncRoutingTest : public FolderSyncModelTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(FolderSyncRoutingTest, RoutesTheOutcome) {
  const RoutingCase& c = GetParam();
  enable();
  core->plan.export_ = true;
  // The fake core either throws up this failure or returns an export; one of the two is set in
  // each case.
  if (c.fails) core->exportFailure = "disk full";
  else core->exportResult = wrenfold_core::HistoryExport{bytesOf("P"), bytesOf("me|Mine|9"), "me", false};
  auto model = open();
  model->sync(SyncTrigger::appBackgrounding, c.userInitiated);
  settle(*model);
  EXPECT_EQ(model->statusLine().has_value(), c.statusLine);
  EXPECT_EQ(model->errorMessage().has_value(), c.errorMessage);
  EXPECT_EQ(model->successMessage().has_value(), c.successMessage);
  if (c.fails) {
    EXPECT_NE(model->statusLine().value_or("").find("disk full"), std::string::npos);
  }
}

// The status line is filled in all four cases. The error and success messages, which are more
// prominent, appear only when the user asked, so background exchanges stay quiet.
INSTANTIATE_TEST_SUITE_P(Outcomes, FolderSyncRoutingTest,
                         ::testing::Values(RoutingCase{"AutomaticFailure", false, true, true, false, false},
                                           RoutingCase{"UserFailure", true, true, true, true, false},
                                           RoutingCase{"AutomaticExport", false, false, true, false, false},
                                           RoutingCase{"UserExport", true, false, true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderSyncModelTest, AUserRequestClearsAnOldErrorFirst) {
  core->plan.export_ = true;
  core->exportFailure = "disk full";
  auto model = open();
  // The first request fails and leaves an error behind, as the precondition for the next one.
  model->sync(SyncTrigger::appBackgrounding, true);
  settle(*model);
  ASSERT_TRUE(model->errorMessage());
  core->exportFailure.reset();
  model->sync(SyncTrigger::appForegrounded, true);
  // Checked before settling, while the outcome of the second exchange is not yet applied, so it is
  // the start of the request that clears the error and not its success.
  EXPECT_EQ(model->errorMessage(), std::nullopt) << "cleared when the request starts";
  settle(*model);
}

TEST_F(FolderSyncModelTest, ABrokenPairOfAnotherDeviceIsNamedInTheStatusLineAndTheOthersAreImported) {
  // Both files of the pair are unreadable, so no label can be had from them and the status line
  // has to fall back on the name of the files.
  workspace.write(".wren/history/broken.pack", "garbage");
  workspace.write(".wren/history/broken.refs", "garbage");
  publish("good", "good", "Laptop", 5);
  auto model = open();
  model->sync(SyncTrigger::appForegrounded, true);
  settle(*model);
  EXPECT_EQ(core->imports, std::vector<std::string>{"good"});
  const std::string status = model->statusLine().value_or("");
  EXPECT_NE(status.find("Brought in history from Laptop."), std::string::npos) << status;
  EXPECT_NE(status.find("broken"), std::string::npos) << status;
}

// ---- devices and removal ----

TEST_F(FolderSyncModelTest, DevicesListThisDeviceFirstThenTheMostRecentlySeen) {
  publish("a", "a", "A", 2000);
  publish("me", "me", "Mine", 1000);
  publish("b", "b", "B", 3000);
  publish("c", "c", "C", 2000);
  auto model = open();
  std::vector<std::string> ids;
  for (const auto& device : model->devices()) ids.push_back(device.id);
  // This device leads although its time, 1000, is the oldest. Then comes b with 3000, and a and c,
  // level at 2000, stay in a fixed order, so the list does not jump about between refreshes.
  EXPECT_EQ(ids, (std::vector<std::string>{"me", "b", "a", "c"}));
}

TEST_F(FolderSyncModelTest, ARefsFileClaimingAnotherIdIsFlaggedNotTrusted) {
  // One file claims this device's own id under another file name. The other claims a relative path
  // that, joined to the history folder, would lead up into the workspace itself.
  publish("mimic", "me", "Pretender", 5);
  publish("escape", "../../Note", "Evil", 5);
  const std::string note = workspace.write("Note.md", "keep");
  auto model = open();
  // Both stay in the list, flagged, so the user can see and remove them; neither passes for this
  // device.
  ASSERT_EQ(model->devices().size(), 2u);
  for (const auto& device : model->devices()) {
    EXPECT_TRUE(device.claimsAnotherId) << device.id;
    EXPECT_FALSE(device.isThisDevice) << device.id;
  }
  model->sync(SyncTrigger::appForegrounded, true);
  settle(*model);
  EXPECT_TRUE(core->imports.empty()) << "neither is imported under the id it claims";
  // Removal goes by the stem of the file name. The claimed id is used neither to delete files nor
  // to tell the core what to forget.
  model->forgetDevice("escape");
  EXPECT_TRUE(fs::exists(note));
  EXPECT_FALSE(fs::exists(workspace.path() / ".wren/history/escape.refs"));
  EXPECT_EQ(core->forgotten, std::vector<std::string>{"escape"}) << "the file's id, never the claimed one";
}

TEST_F(FolderSyncModelTest, RemovingThisDeviceIsRefusedAndAGoneDeviceIsStillForgotten) {
  publish("me", "me", "Mine", 5);
  auto model = open();
  // The refusal comes before anything is touched: the refs file stays, and the list of forgotten
  // ids below holds only "gone".
  model->forgetDevice("me");
  EXPECT_EQ(model->errorMessage(), core->describeCannotRemoveThisDevice());
  EXPECT_TRUE(fs::exists(workspace.path() / ".wren/history/me.refs"));
  // No files exist for this id, but the core may still hold imported history for it, so it is told
  // to forget the device all the same.
  model->forgetDevice("gone");
  EXPECT_EQ(core->forgotten, std::vector<std::string>{"gone"});
  EXPECT_EQ(model->statusLine(), core->describeDeviceRemoved());
}

TEST_F(FolderSyncModelTest, TheSwitchIsStoredPerWorkspaceAndTurningItOnStartsAnExchange) {
  auto model = open();
  EXPECT_FALSE(model->isEnabled());
  // Turning the switch on starts an exchange as if the window had just become active, without
  // waiting for the timer.
  model->setEnabled(true);
  EXPECT_EQ(defaults.boolean("wren.foldersync.enabled." + workspace.str()), true);
  settle(*model);
  EXPECT_EQ(planCount(), 1u);
  EXPECT_EQ(core->plans[0].first, SyncTrigger::appForegrounded);
  // Turning it off only stores the choice; the number of plans stays at one.
  model->setEnabled(false);
  EXPECT_EQ(planCount(), 1u);
  model->setWorkspaceRoot(workspace.str() + "/");
  EXPECT_FALSE(model->isEnabled()) << "a trailing slash is another key";
}

TEST_F(FolderSyncModelTest, TheTimerRunsAPeriodicExchangeEveryMinute) {
  enable();
  auto model = open();
  model->startPeriodicSync();
  // The clock moves only when told to, so the minute is tested at its edge: nothing after 59
  // seconds, the first exchange at 60.
  clock.advance(std::chrono::seconds(59));
  EXPECT_EQ(planCount(), 0u);
  clock.advance(std::chrono::seconds(1));
  // Each exchange has to settle before the clock moves on, since a tick that finds the model busy
  // is dropped and the second plan would be missing.
  settle(*model);
  clock.advance(std::chrono::seconds(60));
  settle(*model);
  ASSERT_EQ(planCount(), 2u);
  EXPECT_EQ(core->plans[1].first, SyncTrigger::periodic);
}

TEST_F(FolderSyncModelTest, AnExchangeOfAWorkspaceLeftMeanwhileReportsNothing) {
  enable();
  core->plan.export_ = true;
  core->exportFailure = "disk full";
  auto model = open();
  model->sync(SyncTrigger::appBackgrounding, false);
  wren::testing::TempDir other;
  // The workspace changes while the exchange is still under way. Its failure would normally fill
  // the status line, but that line now belongs to another folder, so the outcome is discarded.
  model->setWorkspaceRoot(other.str());
  settle(*model);
  EXPECT_EQ(model->statusLine(), std::nullopt);
}

}  // namespace
}  // namespace wren::app

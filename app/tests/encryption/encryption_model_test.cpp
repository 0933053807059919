// The window's encryption model over the real core and an in-memory keyring: the code filed
// before anything is sealed, confirm sealing, a restart unlocking from the keyring, unlock
// checking a typed code, a stopped run taken up again, disable leaving other windows unlocked
// and every earlier version readable, in this process and the next, and turning encryption on
// again under the earlier code, kept or typed.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "encryption/encryption_model.hpp"
#include "encryption_start.hpp"
#include "encryption_workspace.hpp"
#include "fake_keychain.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace fs = std::filesystem;
using testing::allStoredObjects;
using testing::EncryptionWorkspace;
using testing::kPlainMark;

constexpr const char* kWrongCode = "That recovery code doesn't look right — check it and try again.";

// A core whose sealing can be made to fail, and which counts the calls that change a history.
class ScriptedCore : public core::WrenCore {
 public:
  explicit ScriptedCore(const std::string& dir) : core::WrenCore(dir) {}
  // Called on the sealing worker.
  void confirmEncryption(const std::string& root, const std::string& code) override {
    ++confirms;
    if (holdSealing) holdSealing->wait();
    if (failConfirms > 0) {
      --failConfirms;
      throw std::runtime_error("the disk is full");
    }
    core::WrenCore::confirmEncryption(root, code);
  }
  core::SealingProgress sealingProgress(const std::string& root) override {
    return reportedProgress.value_or(core::WrenCore::sealingProgress(root));
  }
  void disableEncryption(const std::string& root, const std::string& key) override {
    ++disables;
    core::WrenCore::disableEncryption(root, key);
  }
  core::WorkspaceCryptoStatus encryptionStatus(const std::string& root) override {
    if (std::this_thread::get_id() == mainThread) {
      ++mainThreadStatusReads;
    } else if (failWorkerStatusReads > 0) {
      --failWorkerStatusReads;
      throw std::runtime_error("the history is busy");
    }
    return core::WrenCore::encryptionStatus(root);
  }
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<int> mainThreadStatusReads = 0;
  std::atomic<int> failWorkerStatusReads = 0;
  std::atomic<int> failConfirms = 0;
  std::atomic<int> confirms = 0;
  // Set before sealing starts: the sealing waits for it.
  std::optional<std::shared_future<void>> holdSealing;
  std::optional<core::SealingProgress> reportedProgress;
  int disables = 0;
};

class EncryptionModelTest : public ::testing::Test {
 protected:
  using Process = testing::EncryptionStart<ScriptedCore>;
  std::unique_ptr<Process> startProcess() { return std::make_unique<Process>(coreData.str(), home.file("defaults.ini"), keychain); }

  EncryptionWorkspace makeWorkspace(const std::string& name) {
    return EncryptionWorkspace(*process->core, fs::canonical(work.path()) / name, {"", "notes", "notes/old"}, 1, 3);
  }
  // What the app finds after a restart.
  void restart() {
    process.reset();
    process = startProcess();
  }
  std::string account(const std::string& code) { return EncryptionModel::keychainAccount(process->core->encryptionKeyId(code)); }
  // Enabled and confirmed through `model`; answers the code that was shown.
  std::string encrypt(EncryptionModel& model, const EncryptionWorkspace& workspace) {
    model.enable(workspace.root.string());
    std::string code = model.pendingRecoveryCode();
    model.confirmRecoveryCodeSaved();
    process->settle(model);
    return code;
  }
  // Each of `codes` is refused as not this workspace's, and nothing is filed.
  void expectRefused(EncryptionModel& model, const std::vector<std::string>& codes) {
    const auto filed = keychain.items;
    for (const auto& refused : codes) {
      model.unlock(refused);
      EXPECT_EQ(model.errorMessage(), kWrongCode) << refused;
      EXPECT_TRUE(model.needsRecoveryCodeToUnlock());
      EXPECT_EQ(keychain.items, filed);
    }
  }
  // The code as a user may type it: the core reads either case.
  static std::string inLowerCase(std::string code) {
    for (auto& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return code;
  }

  wren::testing::TempDir home, coreData, work;
  testing::FakeKeychain keychain;
  std::unique_ptr<Process> process = startProcess();
};

TEST_F(EncryptionModelTest, TheCodeIsInTheKeyringBeforeSealingAndARestartUnlocksWithIt) {
  const auto workspace = makeWorkspace("ws");
  auto model = process->window();
  model->refreshStatus(workspace.root.string());
  process->settle(*model);
  EXPECT_FALSE(model->status().encrypted);
  EXPECT_FALSE(model->needsRecoveryCodeToUnlock());

  model->enable(workspace.root.string());
  const std::string code = model->pendingRecoveryCode();
  ASSERT_TRUE(model->showingRecoveryCode());
  EXPECT_EQ(keychain.items.at(account(code)), std::make_pair(code, false));
  // Shown and filed, but nothing sealed yet.
  EXPECT_FALSE(model->status().encrypted);
  EXPECT_NE(allStoredObjects(coreData.path()).find(kPlainMark), std::string::npos);

  model->confirmRecoveryCodeSaved();
  process->settle(*model);
  EXPECT_FALSE(model->showingRecoveryCode());
  EXPECT_EQ(model->pendingRecoveryCode(), "");
  EXPECT_TRUE(model->status().encrypted);
  EXPECT_EQ(model->status().keyId, process->core->encryptionKeyId(code));
  EXPECT_EQ(allStoredObjects(coreData.path()).find(kPlainMark), std::string::npos);
  EXPECT_EQ(workspace.readTimelines(*process->core), workspace.versions);

  restart();
  model = process->window();
  model->refreshStatus(workspace.root.string());
  process->settle(*model);
  EXPECT_FALSE(model->needsRecoveryCodeToUnlock());
  EXPECT_EQ(model->errorMessage(), std::nullopt);
  EXPECT_EQ(workspace.readTimelines(*process->core), workspace.versions);
}

TEST_F(EncryptionModelTest, SealingLeavesTheCallerAtOnceShowsProgressAndHoldsOtherStepsUntilItEnds) {
  const auto workspace = makeWorkspace("ws");
  const std::string root = workspace.root.string();
  auto model = process->window();
  model->refreshStatus(root);
  model->enable(root);
  std::promise<void> release;
  process->core->holdSealing = release.get_future().share();

  model->confirmRecoveryCodeSaved();  // back while the core still seals
  ASSERT_TRUE(model->sealing());
  EXPECT_EQ(*model->sealing(), (core::SealingProgress{0, 0}));
  EXPECT_TRUE(model->showingRecoveryCode());
  process->core->reportedProgress = core::SealingProgress{3, 7};
  process->scheduler.advance(std::chrono::milliseconds(100));
  EXPECT_EQ(*model->sealing(), (core::SealingProgress{3, 7}));

  // Pressed again, asked to refresh, to look ahead or to enable meanwhile: no other run, no other code.
  model->confirmRecoveryCodeSaved();
  model->refreshStatus(root);
  model->preflight(root);
  EXPECT_EQ(model->pendingPreflight(), std::nullopt);
  model->enable(root);
  release.set_value();
  process->settle(*model);
  EXPECT_EQ(process->core->confirms, 1);
  EXPECT_EQ(keychain.items.size(), 1u);
  EXPECT_FALSE(model->showingRecoveryCode());
  EXPECT_TRUE(model->status().encrypted);
  EXPECT_FALSE(model->needsRecoveryCodeToUnlock());
  EXPECT_EQ(process->scheduler.pendingCount(), 0u);  // the polling stopped with the run
  EXPECT_EQ(allStoredObjects(coreData.path()).find(kPlainMark), std::string::npos);
}

// The state walks every history of the workspace: after a sealing it is read on the worker.
TEST_F(EncryptionModelTest, TheSealingsEndReadsTheStateOffTheMainThreadAndSaysWhenThatFails) {
  const auto first = makeWorkspace("first");
  const auto second = makeWorkspace("second");
  auto model = process->window();
  model->refreshStatus(first.root.string());
  model->enable(first.root.string());
  const int mainReads = process->core->mainThreadStatusReads;
  model->confirmRecoveryCodeSaved();
  process->settle(*model);
  EXPECT_EQ(process->core->mainThreadStatusReads, mainReads);
  EXPECT_TRUE(model->status().encrypted);
  EXPECT_EQ(model->statusRoot(), first.root.string());
  EXPECT_EQ(model->errorMessage(), std::nullopt);

  // Sealed, but the state could not be read: the code has done its work and goes; the failure shows.
  model->refreshStatus(second.root.string());
  model->enable(second.root.string());
  process->core->failWorkerStatusReads = 1;
  model->confirmRecoveryCodeSaved();
  process->settle(*model);
  EXPECT_FALSE(model->showingRecoveryCode());
  EXPECT_EQ(model->errorMessage(), "Could not read this workspace's encryption state.");
  EXPECT_EQ(model->statusRoot(), second.root.string());
  EXPECT_FALSE(model->status().encrypted) << "the state read before the sealing stands";
}

TEST_F(EncryptionModelTest, UnlockTakesOnlyThisWorkspacesCodeAndStoresItAsTyped) {
  const auto workspace = makeWorkspace("ws");
  const auto other = makeWorkspace("other");
  auto model = process->window();
  const std::string otherCode = encrypt(*model, other);
  const std::string code = encrypt(*model, workspace);

  // A new device: the code is not in its keyring.
  keychain.items.clear();
  restart();
  model = process->window();
  model->refreshStatus(workspace.root.string());
  process->settle(*model);
  ASSERT_TRUE(model->needsRecoveryCodeToUnlock());

  const std::string typed = inLowerCase(code);
  expectRefused(*model, {"not a code", otherCode});
  EXPECT_TRUE(keychain.items.empty());
  EXPECT_ANY_THROW(workspace.readTimelines(*process->core));

  model->unlock(typed);
  process->settle(*model);
  EXPECT_FALSE(model->needsRecoveryCodeToUnlock());
  EXPECT_EQ(model->errorMessage(), std::nullopt);
  EXPECT_EQ(keychain.items.at(account(code)).first, typed);
  EXPECT_EQ(workspace.readTimelines(*process->core), workspace.versions);
}

TEST_F(EncryptionModelTest, AKeyringThatRefusesTheCodeStopsEnablingWithNothingWritten) {
  const auto workspace = makeWorkspace("ws");
  auto model = process->window();
  keychain.mode = testing::FakeKeychain::Mode::refusesWrites;
  model->enable(workspace.root.string());
  EXPECT_EQ(model->errorMessage(), "Could not keep the recovery code in the keyring, so encryption was not turned on.");
  EXPECT_FALSE(model->showingRecoveryCode());
  EXPECT_EQ(model->pendingRecoveryCode(), "");

  keychain.mode = testing::FakeKeychain::Mode::working;
  model->refreshStatus(workspace.root.string());
  process->settle(*model);
  EXPECT_FALSE(model->showingRecoveryCode());
  model->enable(workspace.root.string());
  EXPECT_TRUE(model->showingRecoveryCode());
  EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST_F(EncryptionModelTest, AStoppedEnablingIsTakenUpAtTheNextStart) {
  const auto workspace = makeWorkspace("ws");
  // Quit while the code was shown: the same code is shown again and nothing is sealed.
  auto model = process->window();
  model->enable(workspace.root.string());
  const std::string code = model->pendingRecoveryCode();
  restart();
  model = process->window();
  model->refreshStatus(workspace.root.string());
  process->settle(*model);
  EXPECT_TRUE(model->showingRecoveryCode());
  EXPECT_EQ(model->pendingRecoveryCode(), code);
  EXPECT_FALSE(model->status().encrypted);

  // Sealing failed part-way: the screen stays with the error, and the next start finishes it
  // with the stored code without showing it again.
  process->core->failConfirms = 1;
  model->confirmRecoveryCodeSaved();
  process->settle(*model);
  EXPECT_TRUE(model->showingRecoveryCode());
  EXPECT_EQ(model->errorMessage(), "Could not enable encryption for this workspace.");
  restart();
  model = process->window();
  model->refreshStatus(workspace.root.string());
  process->settle(*model);
  EXPECT_EQ(process->core->confirms, 1);
  EXPECT_FALSE(model->showingRecoveryCode());
  EXPECT_TRUE(model->status().encrypted);
  EXPECT_EQ(model->errorMessage(), std::nullopt);
  EXPECT_EQ(workspace.readTimelines(*process->core), workspace.versions);

  // Done once: a later start only unlocks.
  restart();
  model = process->window();
  model->refreshStatus(workspace.root.string());
  process->settle(*model);
  EXPECT_EQ(process->core->confirms, 0);
  EXPECT_FALSE(model->needsRecoveryCodeToUnlock());
}

TEST_F(EncryptionModelTest, DisableNeedsTheStoredCodeAndLeavesOtherWindowsUnlocked) {
  const auto workspace = makeWorkspace("ws");
  const auto other = makeWorkspace("other");
  auto first = process->window();
  auto second = process->window();
  const std::string code = encrypt(*first, workspace);
  encrypt(*second, other);
  second->refreshStatus(other.root.string());
  process->settle(*second);

  // Without the code in the keyring nothing is asked of the core.
  const auto filed = keychain.items;
  keychain.items.erase(account(code));
  first->disable(workspace.root.string());
  EXPECT_EQ(first->errorMessage(), "This workspace is locked — enter the recovery code above before disabling encryption.");
  EXPECT_EQ(process->core->disables, 0);
  keychain.items = filed;

  first->disable(workspace.root.string());
  EXPECT_EQ(process->core->disables, 1);
  EXPECT_FALSE(first->status().encrypted);
  // The core forgot every key; the other window took its own back from the keyring.
  EXPECT_TRUE(second->status().encrypted);
  EXPECT_FALSE(second->needsRecoveryCodeToUnlock());
  EXPECT_EQ(other.readTimelines(*process->core), other.versions);
}

TEST_F(EncryptionModelTest, AfterADisableEveryEarlierVersionStillReadsHereAndInANewProcess) {
  auto workspace = makeWorkspace("ws");
  auto model = process->window();
  const std::string code = encrypt(*model, workspace);
  model->disable(workspace.root.string());
  ASSERT_EQ(model->errorMessage(), std::nullopt);
  EXPECT_FALSE(model->status().encrypted);
  // The versions sealed until now need the key: it stays in the keyring.
  EXPECT_EQ(keychain.items.at(account(code)).first, code);
  workspace.saveVersion(*process->core, (workspace.root / "notes" / "note0.md").string());
  EXPECT_EQ(workspace.readTimelines(*process->core), workspace.versions);

  restart();
  model = process->window();
  model->refreshStatus(workspace.root.string());
  process->settle(*model);
  EXPECT_FALSE(model->status().encrypted);
  EXPECT_FALSE(model->needsRecoveryCodeToUnlock());
  EXPECT_EQ(model->errorMessage(), std::nullopt);
  EXPECT_EQ(workspace.readTimelines(*process->core), workspace.versions);
}

TEST_F(EncryptionModelTest, TurnedOffBesideAnotherKeyThenOnAgainWithTheKeptCodeEveryVersionReads) {
  auto workspace = makeWorkspace("ws");
  const auto other = makeWorkspace("other");
  auto model = process->window();
  auto otherModel = process->window();
  const std::string code = encrypt(*model, workspace);
  encrypt(*otherModel, other);

  // Both keys are unlocked again after the disable; each workspace's versions find their own.
  model->disable(workspace.root.string());
  ASSERT_EQ(model->errorMessage(), std::nullopt);
  const std::string note = (workspace.root / "notes" / "note0.md").string();
  workspace.saveVersion(*process->core, note);
  EXPECT_EQ(workspace.readTimelines(*process->core), workspace.versions);
  EXPECT_EQ(other.readTimelines(*process->core), other.versions);

  // On again: not refused, the earlier code is shown and sealing goes under it.
  model->enable(workspace.root.string());
  EXPECT_EQ(model->errorMessage(), std::nullopt);
  ASSERT_TRUE(model->showingRecoveryCode());
  EXPECT_EQ(model->pendingRecoveryCode(), code);
  model->confirmRecoveryCodeSaved();
  process->settle(*model);
  EXPECT_FALSE(model->showingRecoveryCode());
  EXPECT_TRUE(model->status().encrypted);
  EXPECT_EQ(model->status().keyId, process->core->encryptionKeyId(code));
  workspace.saveVersion(*process->core, note);
  EXPECT_EQ(workspace.readTimelines(*process->core), workspace.versions);
  EXPECT_EQ(other.readTimelines(*process->core), other.versions);
  EXPECT_EQ(allStoredObjects(coreData.path()).find(kPlainMark), std::string::npos) << "the plain versions were sealed";

  restart();
  model = process->window();
  model->refreshStatus(workspace.root.string());
  process->settle(*model);
  EXPECT_FALSE(model->needsRecoveryCodeToUnlock());
  EXPECT_EQ(workspace.readTimelines(*process->core), workspace.versions);
}

TEST_F(EncryptionModelTest, WithoutTheKeptCodeTurningOnAgainAsksForTheEarlierOne) {
  const auto workspace = makeWorkspace("ws");
  const auto other = makeWorkspace("other");
  auto model = process->window();
  const std::string otherCode = encrypt(*model, other);
  const std::string code = encrypt(*model, workspace);
  model->disable(workspace.root.string());
  keychain.items.erase(account(code));

  model->enable(workspace.root.string());
  EXPECT_EQ(model->errorMessage(),
            "This workspace was encrypted before. Enter its recovery code to turn encryption on again.");
  EXPECT_TRUE(model->needsRecoveryCodeToUnlock());
  EXPECT_FALSE(model->showingRecoveryCode());
  EXPECT_FALSE(model->status().encrypted);

  expectRefused(*model, {"not a code", otherCode});
  EXPECT_FALSE(process->core->encryptionStatus(workspace.root.string()).encrypted);

  const std::string typed = inLowerCase(code);
  model->unlock(typed);
  process->settle(*model);
  EXPECT_EQ(model->errorMessage(), std::nullopt);
  EXPECT_FALSE(model->needsRecoveryCodeToUnlock());
  EXPECT_FALSE(model->showingRecoveryCode());
  EXPECT_TRUE(model->status().encrypted);
  EXPECT_EQ(keychain.items.at(account(code)).first, typed);
  EXPECT_EQ(workspace.readTimelines(*process->core), workspace.versions);
}

TEST_F(EncryptionModelTest, AFailedPreflightKeepsTheOneBefore) {
  const auto workspace = makeWorkspace("ws");
  auto model = process->window();
  model->preflight(workspace.root.string());
  ASSERT_TRUE(model->pendingPreflight());
  const auto first = *model->pendingPreflight();
  EXPECT_GE(first.versionsToReseal, workspace.versionCount());
  model->preflight((workspace.root / "missing").string());
  EXPECT_EQ(model->errorMessage(), "Could not work out what encrypting this workspace would involve.");
  EXPECT_EQ(model->pendingPreflight(), first);
}

}  // namespace
}  // namespace wren::app

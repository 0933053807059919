// History encryption as the app runs it, in separate processes over one real keyring: a workspace
// of three folders and a few hundred versions; the process killed right after enabling, then
// killed while sealing; each next start takes the run up again with the code from the keyring;
// afterwards git finds no old text in any stored object, every version reads through the file
// timeline, and a new process unlocks without asking; once encryption is turned off again, a new
// process still reads every version.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "encryption/encryption_model.hpp"
#include "encryption_start.hpp"
#include "encryption_workspace.hpp"
#include "platform/secret_keychain.hpp"
#include "temp_dir.hpp"

extern char** environ;

namespace wren::app {
namespace {

namespace fs = std::filesystem;
using testing::allStoredObjects;
using testing::kPlainMark;

// What one start of the app does in a child process, told by the environment.
struct Start {
  Start(const std::string& coreData, const std::string& defaultsPath) : app(coreData, defaultsPath, keychain) {}
  SecretKeychain keychain;
  testing::EncryptionStart<> app;
  std::unique_ptr<EncryptionModel> window = app.window();
  EncryptionModel& model = *window;
  const std::shared_ptr<wrenfold_core::WrenCore>& core = app.core;
};

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Runs before gtest when this binary was started as one of the test's app processes.
int runStep() {
  const std::string step = env("WREN_ENCRYPTION_STEP");
  const std::string root = env("WREN_ENCRYPTION_ROOT");
  Start start(env("WREN_ENCRYPTION_CORE"), env("WREN_ENCRYPTION_DEFAULTS"));
  start.model.refreshStatus(root);
  start.app.settle(start.model);
  if (step == "enable") {
    start.model.enable(root);
    if (!start.model.showingRecoveryCode()) return 2;
    ::raise(SIGKILL);  // gone before the user confirmed
  }
  if (step == "confirm") {
    if (!start.model.showingRecoveryCode()) return 2;
    start.model.confirmRecoveryCodeSaved();  // the test kills the process while this seals
    start.app.settle(start.model);
    return 0;
  }
  // "read": the workspace must open without asking, and its timelines are handed back.
  if (start.model.needsRecoveryCodeToUnlock() || start.model.showingRecoveryCode()) return 3;
  std::ofstream out(env("WREN_ENCRYPTION_OUT"));
  for (const auto& [path, texts] : testing::readTimelines(*start.core, root)) {
    for (const auto& text : texts) out << path << '\t' << text;
  }
  return 0;
}

[[maybe_unused]] const bool kStepRan = [] {
  if (env("WREN_ENCRYPTION_STEP").empty()) return false;
  int status = 4;
  try {
    status = runStep();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "step failed: %s\n", error.what());
  }
  std::fflush(nullptr);
  ::_exit(status);
}();

class EncryptionEndToEnd : public ::testing::Test {
 protected:
  pid_t spawnStep(const std::string& step) {
    std::vector<std::string> settings;
    for (char** entry = environ; *entry; ++entry) settings.emplace_back(*entry);
    settings.push_back("WREN_ENCRYPTION_STEP=" + step);
    settings.push_back("WREN_ENCRYPTION_ROOT=" + workspace.root.string());
    settings.push_back("WREN_ENCRYPTION_CORE=" + coreData.str());
    settings.push_back("WREN_ENCRYPTION_DEFAULTS=" + defaultsPath);
    settings.push_back("WREN_ENCRYPTION_OUT=" + readBack);
    std::vector<char*> envp;
    for (auto& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    pid_t child = 0;
    EXPECT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    return child;
  }
  static int waitFor(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  }
  std::string enablingRecord() const {
    std::ifstream in(defaultsPath);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const auto at = all.find("=", all.find("wren.encryption.enabling."));
    if (all.find("wren.encryption.enabling.") == std::string::npos || at == std::string::npos) return "";
    return all.substr(at + 1, all.find('\n', at) - at - 1);
  }
  // Each note's versions as a new app process reads them through the file timelines.
  std::string readInANewProcess() {
    const int read = waitFor(spawnStep("read"));
    EXPECT_TRUE(WIFEXITED(read) && WEXITSTATUS(read) == 0) << "status " << read;
    std::ifstream in(readBack);
    std::stringstream timelines;
    timelines << in.rdbuf();
    return timelines.str();
  }
  std::string expectedReadBack() const {
    std::string expected;
    for (const auto& [path, texts] : workspace.versions) {
      for (const auto& text : texts) expected += path + '\t' + text;
    }
    return expected;
  }

  wren::testing::TempDir home, coreData, work;
  const std::string defaultsPath = home.file("defaults.ini");
  const std::string readBack = home.file("timelines.txt");
  std::shared_ptr<wrenfold_core::WrenCore> builder = std::make_shared<wrenfold_core::WrenCore>(coreData.str());
  testing::EncryptionWorkspace workspace{*builder, fs::canonical(work.path()) / "Notes", {"", "journal", "journal/2025"}, 2, 40};
};

TEST_F(EncryptionEndToEnd, KilledAfterEnablingAndWhileSealingItFinishesAndANewProcessUnlocksFromTheKeyring) {
  ASSERT_GE(workspace.versionCount(), 200u);
  SecretKeychain keychain;

  // Killed with the code shown: the code is in the keyring, nothing is sealed.
  const int killed = waitFor(spawnStep("enable"));
  ASSERT_TRUE(WIFSIGNALED(killed)) << "exit status " << WEXITSTATUS(killed);
  const std::string keyId = enablingRecord();
  ASSERT_FALSE(keyId.empty());
  const auto code = keychain.get(EncryptionModel::keychainAccount(keyId));
  ASSERT_TRUE(code);
  EXPECT_EQ(builder->encryptionKeyId(*code), keyId);
  EXPECT_FALSE(builder->encryptionStatus(workspace.root.string()).encrypted);
  EXPECT_NE(allStoredObjects(coreData.path()).find(kPlainMark), std::string::npos);

  // The next start shows the same code; the user confirms and the process is killed as sealing starts.
  const pid_t sealing = spawnStep("confirm");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (enablingRecord().rfind("sealing:", 0) != 0 && ::waitpid(sealing, nullptr, WNOHANG) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(sealing, SIGKILL);
  waitFor(sealing);

  // The start after that finishes sealing with the stored code.
  {
    Start next(coreData.str(), defaultsPath);
    next.model.refreshStatus(workspace.root.string());
    next.app.settle(next.model);
    EXPECT_TRUE(next.model.status().encrypted);
    EXPECT_EQ(next.model.status().keyId, keyId);
    EXPECT_FALSE(next.model.showingRecoveryCode());
    EXPECT_FALSE(next.model.needsRecoveryCodeToUnlock());
    EXPECT_EQ(next.model.errorMessage(), std::nullopt);
  }
  EXPECT_EQ(enablingRecord(), "");
  const std::string objects = allStoredObjects(coreData.path());
  EXPECT_GT(objects.size(), 0u);
  EXPECT_EQ(objects.find(kPlainMark), std::string::npos) << "an old text is still stored readable";

  EXPECT_EQ(readInANewProcess(), expectedReadBack());

  // Turned off again: the versions sealed meanwhile still read in a new process, from the keyring.
  {
    Start off(coreData.str(), defaultsPath);
    off.model.refreshStatus(workspace.root.string());
    off.model.disable(workspace.root.string());
    ASSERT_EQ(off.model.errorMessage(), std::nullopt);
    ASSERT_FALSE(off.model.status().encrypted);
  }
  EXPECT_EQ(readInANewProcess(), expectedReadBack());
}

}  // namespace
}  // namespace wren::app

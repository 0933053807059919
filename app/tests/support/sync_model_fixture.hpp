// A git remote sync model over the real core, whose network calls (fetch, pull, push) are
// scripted; the remote's storage, its URL checks and every sentence stay the real core's. A manual
// main queue and a real worker.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "fake_keychain.hpp"
#include "sync/sync_model.hpp"
#include "temp_dir.hpp"

namespace wren::app::testing {

namespace core = wrenfold_core;

class ScriptedRemoteCore : public core::WrenCore {
 public:
  explicit ScriptedRemoteCore(const std::string& dir) : core::WrenCore(dir) {}

  // Each call answers with its script: a value, or a thrown failure when one is set.
  core::SyncStatus fetchStatus{core::SyncState::inSync, 0, 0, 1'800'000'000};
  core::PullResult pullResult{core::SyncState::inSync, {}, {}, {}};
  std::optional<core::WrenError> fetchFailure, pullFailure, pushFailure;
  bool remoteUnreadable = false;

  std::mutex mutex;
  std::vector<std::string> calls;   // "fetch", "pull", "push", in order
  std::vector<std::string> tokens;  // the token each call got

  std::optional<core::SyncRemote> getSyncRemote(const std::string& root) override {
    if (remoteUnreadable) throw core::WrenError(core::WrenError::IoError{"open shadow: permission denied"});
    return core::WrenCore::getSyncRemote(root);
  }
  core::SyncStatus syncFetch(const std::string&, const std::string& token) override {
    record("fetch", token);
    if (fetchFailure) throw *fetchFailure;
    return fetchStatus;
  }
  core::PullResult syncPull(const std::string&, const std::string& token) override {
    record("pull", token);
    if (pullFailure) throw *pullFailure;
    return pullResult;
  }
  core::SyncStatus syncPush(const std::string&, const std::string& token) override {
    record("push", token);
    if (pushFailure) throw *pushFailure;
    return fetchStatus;
  }
  std::vector<std::string> callsSoFar() {
    std::lock_guard lock(mutex);
    return calls;
  }

 private:
  void record(const char* call, const std::string& token) {
    std::lock_guard lock(mutex);
    calls.push_back(call);
    tokens.push_back(token);
  }
};

inline core::WrenError syncFailure(core::SyncError kind, const std::string& message = "") {
  return core::WrenError(core::WrenError::SyncFailed{kind, message});
}

class SyncModelFixture {
 public:
  std::shared_ptr<SyncModel> makeModel() { return SyncModel::create(SyncModelServices{core, keychain, main, workers}); }
  std::shared_ptr<SyncModel> openWith(const std::string& url, const std::optional<std::string>& token) {
    if (!url.empty()) core->setSyncRemote(workspace.str(), url, "ada");
    if (token) keychain.items[account()] = {*token, false};
    auto model = makeModel();
    model->setWorkspaceRoot(workspace.str());
    return model;
  }
  std::string account() const { return "sync-token-" + workspace.str(); }
  // Runs the run in flight to its end on this thread's main queue.
  static void settle(SyncModel& model, ManualMainQueue& queue) {
    for (int turn = 0; turn < 10000 && model.isBusy(); ++turn) {
      queue.drain();
      if (model.isBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(model.isBusy()) << "run still going after 10 s";
  }
  void settle(SyncModel& model) { settle(model, main); }

  static constexpr const char* kUrl = "https://git.example.org/ada/notes.git";
  wren::testing::TempDir workspace, coreData;
  std::shared_ptr<ScriptedRemoteCore> core = std::make_shared<ScriptedRemoteCore>(coreData.str());
  FakeKeychain keychain;
  ManualMainQueue main;
  WorkerQueue workers{1};
};

}  // namespace wren::app::testing

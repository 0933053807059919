// A folder sync model on a core whose history exchange is scripted (the wording stays the real
// core's), with a manual clock and main queue and a real worker.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "fake_keychain.hpp"
#include "support/manual_scheduler.hpp"
#include "sync/folder_sync_model.hpp"
#include "temp_dir.hpp"

namespace wren::app::testing {

namespace core = wrenfold_core;

// Copies the characters alone, with no terminating zero.
inline std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Refs files of the scripted core read "<device id>|<label>|<exported at>"; anything else is
// rejected as the real core rejects garbage.
class ScriptedCore : public core::WrenCore {
 public:
  // The base is a real core on this folder, so whatever is not overridden below behaves as the
  // real one does.
  explicit ScriptedCore(const std::string& dir) : core::WrenCore(dir) {}

  core::SyncPlan plan{false, false, 0, ""};
  std::optional<core::HistoryExport> exportResult;
  // When set, exportHistory throws an IoError with this text instead of returning exportResult.
  std::optional<std::string> exportFailure;
  std::vector<std::string> importedFolders{"notes"};

  // Held while the calls below are recorded, since the exchange runs on a worker. A test reading
  // the records should first let the exchange end.
  std::mutex mutex;
  std::vector<std::pair<core::SyncTrigger, core::SyncConditions>> plans;
  std::vector<std::string> imports;  // device ids, in call order
  int exports = 0;

  core::SyncPlan planHistorySync(const core::SyncTrigger& trigger, const core::SyncConditions& conditions) override {
    std::lock_guard lock(mutex);
    plans.emplace_back(trigger, conditions);
    return plan;
  }
  // Fixed, so there is a commit waiting to be exported whatever the refs say.
  std::optional<int64_t> newestUnexportedCommitAt(const std::string&, const std::optional<std::vector<uint8_t>>&) override {
    return 100;
  }
  core::DeviceSummary describeDevice(const std::vector<uint8_t>& refs) override {
    const std::string text(refs.begin(), refs.end());
    // For "d1|Lab|50" the bars are at 2 and 6, giving "d1", "Lab" and 50. Without any bar, first +
    // 1 wraps round to 0, the second search fails too, and the check below rejects the text.
    const auto first = text.find('|'), second = text.find('|', first + 1);
    if (first == std::string::npos || second == std::string::npos)
      throw core::WrenError(core::WrenError::Generic{"not a refs file"});
    return {text.substr(0, first), text.substr(first + 1, second - first - 1), std::stoll(text.substr(second + 1)), 1};
  }
  core::ImportSummary importHistory(const std::string&, const std::vector<uint8_t>&, const std::vector<uint8_t>& refs) override {
    // Read before anything is recorded, so refs that are rejected leave no entry in imports.
    const auto summary = describeDevice(refs);
    std::lock_guard lock(mutex);
    imports.push_back(summary.deviceId);
    return {summary.deviceId, summary.label, importedFolders};
  }
  std::optional<core::HistoryExport> exportHistory(const std::string&, const core::DeviceIdentity&,
                                                   const std::optional<std::vector<uint8_t>>&) override {
    std::lock_guard lock(mutex);
    // Counted before the failure is thrown, so failed attempts show up in the number as well.
    ++exports;
    if (exportFailure) throw core::WrenError(core::WrenError::IoError{*exportFailure});
    return exportResult;
  }
  uint32_t forgetDevice(const std::string&, const std::string& deviceId) override {
    std::lock_guard lock(mutex);
    forgotten.push_back(deviceId);
    return 0;
  }
  std::vector<std::string> forgotten;
};

class FolderSyncFixture {
 public:
  // The device's id, label and nonce are in place before a model can be made. The nonce goes
  // straight into the fake's items, past its write mode.
  FolderSyncFixture() {
    defaults.setString("wren.device.id", "me");
    defaults.setString("wren.device.label", "Mine");
    keychain.items["wren-device-instance-nonce"] = {"nonce-me", true};
  }

  std::shared_ptr<FolderSyncModel> makeModel() {
    // The one worker queue fills both worker places, so the two kinds of work share a single
    // thread. The time function points at this fixture, which must outlive the model.
    auto model = FolderSyncModel::create(FolderSyncServices{core, defaults, keychain, clock, main, workers, workers,
                                                            [this] { return now.load(); }, "Host"});
    return model;
  }
  // The file name and the id inside are given separately, so they can disagree: publish("d1",
  // "d2", "Lab", 50) writes a d1.refs that reads "d2|Lab|50".
  void publish(const std::string& fileId, const std::string& claimedId, const std::string& label, int64_t at) {
    workspace.write(".wren/history/" + fileId + ".pack", "PACK");
    workspace.write(".wren/history/" + fileId + ".refs", claimedId + "|" + label + "|" + std::to_string(at));
  }
  // The key ends in the workspace path, so the switch holds for this folder alone.
  void enable() { defaults.setBoolean("wren.foldersync.enabled." + workspace.str(), true); }
  // Runs the exchange in flight to its end on this thread's main queue.
  void settle(FolderSyncModel& model) {
    for (int turn = 0; turn < 10000 && model.isBusy(); ++turn) {
      main.drain();
      if (model.isBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal assertion leaves only this function; the calling test goes on after it.
    ASSERT_FALSE(model.isBusy()) << "exchange still running after 10 s";
  }

  wren::testing::TempDir workspace, coreData, home;
  std::shared_ptr<ScriptedCore> core = std::make_shared<ScriptedCore>(coreData.str());
  UserDefaults defaults{home.file("defaults.ini")};
  FakeKeychain keychain;
  ManualScheduler clock;
  ManualMainQueue main;
  WorkerQueue workers{1};
  // Atomic because the model's time function may be called from a worker while the test moves the
  // time.
  std::atomic<int64_t> now{1'800'000'000};
};

}  // namespace wren::app::testing

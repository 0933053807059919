// One home of the folder sync tests: its own data folder, core, keyring and user defaults, and a
// folder sync model on a manual clock and main queue over the synced workspace folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_keychain.hpp"
#include "support/manual_scheduler.hpp"
#include "sync/folder_sync_model.hpp"
#include "temp_dir.hpp"

namespace wren::app::testing {

struct FolderSyncHome {
  FolderSyncHome(const std::string& workspace, const std::string& label) {
    defaults.setBoolean("wren.foldersync.enabled." + workspace, true);
    model = FolderSyncModel::create(FolderSyncServices{core, defaults, keychain, clock, main, workers, workers,
                                                       [] { return int64_t(1'800'000'000); }, label});
    model->setWorkspaceRoot(workspace);
    session->setWorkspaceRoot(workspace);
  }
  void save(const std::string& path, const std::string& text) {
    session->openFile(path);
    session->setContent(text);
    session->saveFile();
  }
  std::vector<std::string> timeline(const std::string& path) {
    session->openFile(path);
    std::vector<std::string> hashes;
    for (const auto& commit : session->getGitHistory().commits) hashes.push_back(commit.hash);
    return hashes;
  }
  // One exchange, run to its end.
  void exchange(wrenfold_core::SyncTrigger trigger, bool userInitiated = false) {
    model->sync(trigger, userInitiated);
    for (int turn = 0; turn < 20000 && model->isBusy(); ++turn) {
      main.drain();
      if (model->isBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(model->isBusy());
  }
  const std::string& id() const { return model->identity()->id; }

  wren::testing::TempDir home, data;
  std::shared_ptr<wrenfold_core::WrenCore> core = std::make_shared<wrenfold_core::WrenCore>(data.str());
  std::shared_ptr<wrenfold_core::DocumentSession> session = core->newSession();
  UserDefaults defaults{home.file("defaults.ini")};
  FakeKeychain keychain;
  ManualScheduler clock;
  ManualMainQueue main;
  WorkerQueue workers{1};
  std::shared_ptr<FolderSyncModel> model;
};

}  // namespace wren::app::testing

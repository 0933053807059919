// The window's main thread while a folder exchange runs in the background: one device publishes
// 10 folders of 100 commits each into the synced folder, and another brings them in. Reports the
// longest main-thread step (the sync request itself, and each task handed back to the main
// queue), which must stay under one frame (16 ms), and the exchange's wall time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "bulk_history.hpp"
#include "memory_keychain.hpp"
#include "scratch_home.hpp"
#include "support/manual_scheduler.hpp"
#include "sync/folder_sync_model.hpp"
#include "timed_main_queue.hpp"

namespace {

namespace fs = std::filesystem;
namespace core = wrenfold_core;
using namespace std::chrono_literals;
using wren::bench::buildHistory;
using wren::bench::millisecondsOf;

struct Device {
  Device(const fs::path& home, const std::string& workspace, const std::string& label)
      : core(std::make_shared<core::WrenCore>((home / "data").string())), defaults(home / "defaults.ini") {
    defaults.setBoolean("wren.foldersync.enabled." + workspace, true);
    model = wren::app::FolderSyncModel::create(wren::app::FolderSyncServices{
        core, defaults, keychain, clock, main, workers, workers, [] { return int64_t(1'800'000'000); }, label});
    model->setWorkspaceRoot(workspace);
  }
  // The longest main-thread step of one exchange, from the request until its outcome is applied.
  double exchange(core::SyncTrigger trigger) {
    main.longestTask = 0;
    const double requested = millisecondsOf([&] { model->sync(trigger, false); });
    while (model->isBusy()) {
      std::this_thread::sleep_for(100us);
      main.drain();
    }
    return std::max(requested, main.longestTask);
  }

  std::shared_ptr<core::WrenCore> core;
  wren::app::UserDefaults defaults;
  wren::bench::MemoryKeychain keychain;
  wren::app::ManualScheduler clock;
  wren::bench::TimedMainQueue main;
  wren::app::WorkerQueue workers{1};
  std::shared_ptr<wren::app::FolderSyncModel> model;
};

void BM_LongestMainThreadStallDuringExchange(benchmark::State& state) {
  wren::bench::ScratchHome home;
  const fs::path workspace = home.root / "workspace";
  buildHistory(workspace, home.root / "a" / "data", home.root);
  double publishing = 0, bringingIn = 0, exchangeMs = 0;
  int round = 0;
  for (auto _ : state) {
    // Each round starts from an empty synced folder and a receiving device that has seen nothing.
    fs::remove_all(workspace / ".wren");
    Device a(home.root / "a", workspace.string(), "Desk");
    Device b(home.root / ("b" + std::to_string(round++)), workspace.string(), "Laptop");
    const auto start = std::chrono::steady_clock::now();
    publishing = std::max(publishing, a.exchange(core::SyncTrigger::appBackgrounding));
    bringingIn = std::max(bringingIn, b.exchange(core::SyncTrigger::appForegrounded));
    exchangeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!b.model->statusLine() || b.model->statusLine()->find("Desk") == std::string::npos) {
      state.SkipWithError("the exchange did not bring the history in");
      break;
    }
  }
  state.counters["longest_ms"] = std::max(publishing, bringingIn);
  state.counters["publish_stall_ms"] = publishing;
  state.counters["import_stall_ms"] = bringingIn;
  state.counters["exchange_wall_ms"] = exchangeMs;
}
BENCHMARK(BM_LongestMainThreadStallDuringExchange)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

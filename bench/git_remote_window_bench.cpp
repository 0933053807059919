// The window's main thread while a git remote sync runs in the background: one device pushes 10
// folders of 100 commits each to the tests' git server over HTTPS, and another pulls them. Reports
// the longest main-thread step (the sync request itself, and each task handed back to the main
// queue), which must stay under one frame (16 ms), and each sync's wall time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>

#include "bulk_history.hpp"
#include "git_http_server.hpp"
#include "memory_keychain.hpp"
#include "scratch_home.hpp"
#include "sync/sync_model.hpp"
#include "timed_main_queue.hpp"

namespace {

namespace fs = std::filesystem;
namespace core = wrenfold_core;
using namespace std::chrono_literals;
using wren::bench::millisecondsOf;

struct Device {
  Device(const fs::path& home, const std::string& url, const wren::testing::GitHttpServer& server)
      : workspace(home / "workspace"), core(std::make_shared<core::WrenCore>((home / "data").string())) {
    fs::create_directories(workspace);
    core->configureTls(server.ca_bundle());
    core->setSyncRemote(workspace.string(), url, "bench");
    keychain.items[wren::app::SyncModel::tokenAccount(workspace.string())] = server.token();
    model = wren::app::SyncModel::create(wren::app::SyncModelServices{core, keychain, main, workers});
    model->setWorkspaceRoot(workspace.string());
  }
  // The longest main-thread step of one sync, from the button press until its outcome is applied.
  double sync() {
    main.longestTask = 0;
    const double requested = millisecondsOf([&] { model->syncNow(); });
    while (model->isBusy()) {
      std::this_thread::sleep_for(100us);
      main.drain();
    }
    return std::max(requested, main.longestTask);
  }

  fs::path workspace;
  std::shared_ptr<core::WrenCore> core;
  wren::bench::MemoryKeychain keychain;
  wren::bench::TimedMainQueue main;
  std::shared_ptr<wren::app::SyncModel> model;
  wren::app::WorkerQueue workers{1};
};

void BM_LongestMainThreadStallDuringRemoteSync(benchmark::State& state) {
  wren::bench::ScratchHome home;
  wren::testing::GitHttpServer server;
  double pushing = 0, pulling = 0, pushMs = 0, pullMs = 0;
  int round = 0;
  for (auto _ : state) {
    // Each round pushes the whole history to a new, empty remote and pulls it into a new device.
    const std::string name = "bench-" + std::to_string(round);
    server.create_repo(name);
    const fs::path roundDir = home.root / ("round-" + std::to_string(round++));
    wren::bench::buildHistory(roundDir / "a" / "workspace", roundDir / "a" / "data", roundDir);
    Device a(roundDir / "a", server.https_url(name), server);
    Device b(roundDir / "b", server.https_url(name), server);
    pushMs = millisecondsOf([&] { pushing = std::max(pushing, a.sync()); });
    pullMs = millisecondsOf([&] { pulling = std::max(pulling, b.sync()); });
    if (a.model->errorMessage() || b.model->errorMessage() || b.model->lastPullUpdated().empty()) {
      state.SkipWithError(("the sync failed: " + a.model->errorMessage().value_or(b.model->errorMessage().value_or(
                                                     "nothing pulled")))
                              .c_str());
      break;
    }
  }
  state.counters["longest_ms"] = std::max(pushing, pulling);
  state.counters["push_stall_ms"] = pushing;
  state.counters["pull_stall_ms"] = pulling;
  state.counters["push_wall_ms"] = pushMs;
  state.counters["pull_wall_ms"] = pullMs;
}
BENCHMARK(BM_LongestMainThreadStallDuringRemoteSync)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

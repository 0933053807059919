// Sync with a git remote over HTTPS, 10 folders × 100 commits each, against the git command
// pushing and fetching the same branches from the same repositories on the same server. Each
// iteration times ours and git's back to back (alternating which goes first); the counters
// report both medians and their ratio.
#include <benchmark/benchmark.h>
#include <git2.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "git_http_server.hpp"
#include "git_service/folder_key.hpp"
#include "git_service/git_service.hpp"
#include "scratch_home.hpp"

namespace {
namespace fs = std::filesystem;
using wren::git_service::GitService;

constexpr int FOLDERS = 10;
constexpr int COMMITS = 100;

struct Fixture {
  wren::bench::ScratchHome home;
  const fs::path root = home.root;
  fs::path data;
  fs::path workspace;
  std::unique_ptr<wren::testing::GitHttpServer> server;
  std::unique_ptr<GitService> service;
  int remotes = 0;

  Fixture() {
    data = root / "data";
    workspace = root / "workspace";
    std::ofstream(root / "home" / ".gitconfig") << "[user]\n\tname = Bench\n\temail = bench@example.org\n";
    server = std::make_unique<wren::testing::GitHttpServer>();
    ::setenv("GIT_SSL_CAINFO", server->ca_bundle().c_str(), 1);
    service = std::make_unique<GitService>(data);
    git_libgit2_opts(GIT_OPT_SET_SSL_CERT_LOCATIONS, server->ca_bundle().c_str(), nullptr);
    for (int f = 0; f < FOLDERS; ++f) {
      fs::path folder = workspace / ("folder-" + std::to_string(f));
      fs::create_directories(folder);
      for (int c = 0; c < COMMITS; ++c) {
        fs::path note = folder / ("note-" + std::to_string(c % 10) + ".md");
        std::ofstream(note, std::ios::binary) << "# Note\n\nVersion " << c << " of folder " << f << ".\n";
        service->commit_file(note.string(), "Auto-save");
      }
    }
  }
  ~Fixture() {
    server.reset();
  }
  std::vector<fs::path> folders() const {
    std::vector<fs::path> out;
    for (int f = 0; f < FOLDERS; ++f) out.push_back(workspace / ("folder-" + std::to_string(f)));
    return out;
  }
  std::string key(const fs::path& folder) const {
    return wren::git_service::folder_key(folder.lexically_relative(workspace));
  }
  // A fresh empty remote; answers its name.
  std::string new_remote() {
    std::string name = "bench" + std::to_string(++remotes);
    server->create_repo(name);
    return name;
  }
  // The URL git is given: the same server and repository, credentials in the URL.
  std::string git_url(const std::string& name) const {
    std::string url = server->https_url(name);
    return "https://x-access-token:" + server->token() + "@" + url.substr(8);
  }
  // Forget what this device knows of any remote, so the next push is a first push.
  void forget_tracking() const {
    for (const auto& folder : folders()) {
      std::string shadow = service->shadow_dir_for(folder).string();
      std::system(("git -C '" + shadow + "' update-ref -d refs/remotes/wren/" + key(folder) + " 2>/dev/null").c_str());
    }
  }
  // One shell running git once per folder, as a script syncing these branches would.
  std::string git_script(const std::string& name, bool push) const {
    std::string script;
    for (const auto& folder : folders()) {
      std::string in = "git -C '" + service->shadow_dir_for(folder).string() + "' ";
      std::string k = key(folder);
      script += push ? in + "push -q '" + git_url(name) + "' HEAD:refs/heads/wren/" + k
                     : in + "fetch -q '" + git_url(name) + "' +refs/heads/wren/" + k + ":refs/remotes/wren/" + k;
      script += " && ";
    }
    return script + "true";
  }
};

Fixture& fixture() {
  static Fixture shared;
  return shared;
}

double seconds_of(const std::function<void()>& step) {
  auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : samples[samples.size() / 2];
}

void report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& git) {
  state.counters["ours_ms"] = median(ours) * 1000;
  state.counters["git_ms"] = median(git) * 1000;
  state.counters["ratio"] = median(git) > 0 ? median(ours) / median(git) : 0;
}

// Ours and git's back to back, alternating which goes first so neither always meets a warm cache.
void interleave(int& round, const std::function<void()>& ours, const std::function<void()>& git) {
  if (round++ % 2 == 0) {
    ours();
    git();
  } else {
    git();
    ours();
  }
}

void BM_FirstPush(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<double> ours, git;
  int round = 0;
  for (auto _ : state) {
    auto run_ours = [&] {
      std::string name = f.new_remote();
      f.service->set_sync_remote(f.workspace.string(), f.server->https_url(name), "");
      f.forget_tracking();
      ours.push_back(seconds_of([&] { f.service->sync_push(f.workspace.string(), f.server->token(), nullptr); }));
    };
    auto run_git = [&] {
      std::string script = f.git_script(f.new_remote(), true);
      git.push_back(seconds_of([&] {
        if (std::system(script.c_str()) != 0) state.SkipWithError("git push failed");
      }));
    };
    interleave(round, run_ours, run_git);
    state.SetIterationTime(ours.back());
  }
  report(state, ours, git);
}

void BM_InSyncFetch(benchmark::State& state) {
  Fixture& f = fixture();
  std::string name = f.new_remote();
  f.service->set_sync_remote(f.workspace.string(), f.server->https_url(name), "");
  f.forget_tracking();
  f.service->sync_push(f.workspace.string(), f.server->token(), nullptr);
  const std::string script = f.git_script(name, false);
  std::vector<double> ours, git;
  int round = 0;
  for (auto _ : state) {
    auto run_ours = [&] {
      ours.push_back(seconds_of([&] { f.service->sync_fetch(f.workspace.string(), f.server->token()); }));
    };
    auto run_git = [&] {
      git.push_back(seconds_of([&] {
        if (std::system(script.c_str()) != 0) state.SkipWithError("git fetch failed");
      }));
    };
    interleave(round, run_ours, run_git);
    state.SetIterationTime(ours.back());
  }
  report(state, ours, git);
}

}  // namespace

BENCHMARK(BM_FirstPush)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_InSyncFetch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

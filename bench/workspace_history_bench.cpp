// The workspace timeline and history search over 5 folders of 50 notes with 200 commits each
// (1,000 commits, exactly the walk cap), against the git command doing the same reads: `git log
// --name-status` in each repository, and `git grep -F -i` over `git rev-list HEAD` of each.
// Each iteration times both sides back to back, so a busy machine slows both alike; the
// counters are milliseconds per call and our time over git's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "git_service/git_service.hpp"
#include "scratch_home.hpp"

namespace {
namespace fs = std::filesystem;
using wren::git_service::GitService;

constexpr int FOLDERS = 5;
constexpr int NOTES = 50;
constexpr int COMMITS = 200;
constexpr const char* RARE_WORD = "Zanzibar";

std::string note_text(int folder, int note, int version) {
  std::string text = "# Note " + std::to_string(note) + " of folder " + std::to_string(folder) + "\n\n";
  for (int line = 0; line < 30; ++line) {
    text += "Paragraph " + std::to_string(line) + " of version " + std::to_string(version) +
            ": plain words about the garden, the weather and the week ahead.\n";
  }
  // One version of one note in each folder mentions the rare word.
  if (note == 7 && version == 3) text += "A trip to zanzibar, maybe.\n";
  return text;
}

struct Fixture {
  wren::bench::ScratchHome home;
  const fs::path root = home.root;
  fs::path workspace;
  GitService* service = nullptr;

  Fixture() {
    workspace = root / "workspace";
    service = new GitService(root / "data");
    for (int f = 0; f < FOLDERS; ++f) build_folder(f);
  }
  ~Fixture() {
    delete service;
  }

  fs::path folder(int f) const { return workspace / ("folder-" + std::to_string(f)); }
  fs::path shadow(int f) const { return service->shadow_dir_for(folder(f)); }

  // Commit c of folder f changes note c % NOTES; the folders' commits interleave in time.
  void build_folder(int f) {
    fs::create_directories(folder(f));
    std::vector<int> version(NOTES, 0);
    for (int n = 0; n < NOTES; ++n) std::ofstream(folder(f) / ("note-" + std::to_string(n) + ".md")) << "on disk\n";
    service->open_shadow_repo(folder(f));
    std::ofstream stream(root / "history.stream", std::ios::binary);
    for (int c = 0; c < COMMITS; ++c) {
      stream << "commit refs/heads/main\ncommitter Bench <bench@example.org> " << 1'700'000'000 + c * FOLDERS + f
             << " +0000\ndata 9\nAuto-save\n";
      // The first commit adds every note, as a first save of a folder would.
      for (int n = 0; n < NOTES; ++n) {
        if (c > 0 && n != c % NOTES) continue;
        std::string text = note_text(f, n, version[n]++);
        stream << "M 100644 inline note-" << n << ".md\ndata " << text.size() << "\n" << text << "\n";
      }
    }
    stream.close();
    run(shadow(f), "fast-import --quiet < '" + (root / "history.stream").string() + "'");
    run(shadow(f), "update-ref HEAD refs/heads/main");
  }

  static void run(const fs::path& dir, const std::string& args) {
    std::string command = "git -C '" + dir.string() + "' " + args + " > /dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

template <class Body>
double seconds(Body&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, double ours, double git) {
  const double calls = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours * 1000 / calls;
  state.counters["git_ms"] = git * 1000 / calls;
  state.counters["ours/git"] = ours / git;
}

void BM_WorkspaceHistoryAgainstGitLog(benchmark::State& state) {
  Fixture& f = fixture();
  double ours = 0, git = 0;
  for (auto _ : state) {
    ours += seconds([&] {
      auto history = f.service->get_workspace_history(f.workspace.string());
      if (history.commits.size() != FOLDERS * COMMITS || history.truncated) std::abort();
      benchmark::DoNotOptimize(history);
    });
    git += seconds([&] {
      for (int i = 0; i < FOLDERS; ++i) Fixture::run(f.shadow(i), "log --name-status");
    });
  }
  report(state, ours, git);
}
BENCHMARK(BM_WorkspaceHistoryAgainstGitLog)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SearchHistoryAgainstGitGrep(benchmark::State& state) {
  Fixture& f = fixture();
  double ours = 0, git = 0;
  for (auto _ : state) {
    ours += seconds([&] {
      auto results = f.service->search_history(f.workspace.string(), RARE_WORD, 1000);
      if (results.hits.size() != FOLDERS || results.truncated) std::abort();
      benchmark::DoNotOptimize(results);
    });
    git += seconds([&] {
      for (int i = 0; i < FOLDERS; ++i) {
        std::string dir = f.shadow(i).string();
        std::string command = "git -C '" + dir + "' grep -F -i -e " + RARE_WORD + " $(git -C '" + dir +
                              "' rev-list HEAD) > /dev/null";
        if (std::system(command.c_str()) != 0) std::abort();
      }
    });
  }
  report(state, ours, git);
}
BENCHMARK(BM_SearchHistoryAgainstGitGrep)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();

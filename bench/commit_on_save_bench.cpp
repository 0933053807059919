// Commit on save in a folder of 1,000 notes: the service's plain and sealed paths, against the
// same commit made with the git command. Each iteration edits one 1 KB note and commits it;
// the counters report the median of the timed commits.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/key.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"
#include "scratch_home.hpp"

namespace {
namespace fs = std::filesystem;
using wren::git_service::GitService;

constexpr int NOTES = 1000;

struct Fixture {
  // Must stay ahead of root, which is initialised from it; members are initialised in the order
  // they are declared.
  wren::bench::ScratchHome home;
  const fs::path root = home.root;
  fs::path data;
  fs::path notes;
  Fixture() {
    data = root / "data";
    notes = root / "notes";
    fs::create_directories(notes);
    // git refuses to commit without a name and an e-mail address.
    std::ofstream(root / "home" / ".gitconfig") << "[user]\n\tname = Bench\n\temail = bench@example.org\n";
    // Version 0 is the starting text. The timed edits count from 1, so each one really changes its
    // note.
    for (int i = 0; i < NOTES; ++i) write_note(i, 0);
  }
  std::string note_path(int i) const { return (notes / ("note-" + std::to_string(i) + ".md")).string(); }
  // About 1 KB of text that differs per version.
  void write_note(int i, int version) const {
    std::string text = "# Note " + std::to_string(i) + "\n\n";
    while (text.size() < 1000) text += "Line of the note, version " + std::to_string(version) + ".\n";
    // The temporary stream closes at the end of the statement, so the note is fully written before
    // the caller starts its clock.
    std::ofstream(note_path(i), std::ios::binary) << text;
  }
};

// For an even count this takes the upper of the two middle values: 1, 2, 3, 4 gives 3. It returns
// 0 when no commit was timed.
double median_ms(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Times only the commit, not the edit before it. Benchmarks that use it must be registered with
// UseManualTime, or the times set here are not the ones reported. Pass 1 edits note 1, pass 2 note
// 2, and note 0 comes up at pass 1,000.
template <class Commit>
void run(benchmark::State& state, Fixture& fixture, Commit&& commit) {
  std::vector<double> samples;
  int version = 1;
  for (auto _ : state) {
    int note = version % NOTES;
    fixture.write_note(note, version++);
    auto start = std::chrono::steady_clock::now();
    commit(note);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // The benchmark library expects seconds here, while the samples for the median are in
    // milliseconds.
    state.SetIterationTime(took.count());
    samples.push_back(took.count() * 1000);
  }
  state.counters["median_ms"] = median_ms(samples);
}

// Commits all the notes before the timing starts, so that the first timed commit is a one-note
// change like the others.
void seed_history(GitService& service, const Fixture& fixture) {
  auto repo = service.open_shadow_repo(fixture.notes);
  service.commit_all(repo.get(), "Initial", nullptr, {});
}

void BM_CommitOnSavePlain(benchmark::State& state) {
  Fixture fixture;
  GitService service(fixture.data);
  seed_history(service, fixture);
  run(state, fixture, [&](int note) { service.commit_file(fixture.note_path(note), "Auto-save"); });
}

void BM_CommitOnSaveSealed(benchmark::State& state) {
  Fixture fixture;
  GitService service(fixture.data);
  auto key = wren::crypto::MasterKey::generate();
  {
    auto repo = service.open_shadow_repo(fixture.notes);
    // The marker goes in before the first commit, and the same key is then used for that commit
    // and the timed ones. The block releases the repository handle before timing begins.
    wren::crypto::marker::write_enable_marker(repo.get(), key, false);
    service.commit_all(repo.get(), "Initial", &key, {});
  }
  run(state, fixture, [&](int note) { service.commit_file(fixture.note_path(note), "Auto-save", &key); });
}

// Here the repository is in the notes folder itself. Each timed commit includes starting a shell
// and two git processes, which the service's paths do not have.
void BM_CommitWithGitCommand(benchmark::State& state) {
  Fixture fixture;
  std::string in = "git -C '" + fixture.notes.string() + "' ";
  if (std::system((in + "init -q && " + in + "add -A && " + in + "commit -q -m Initial").c_str()) != 0) {
    state.SkipWithError("git init failed");
    return;
  }
  run(state, fixture, [&](int note) {
    std::string name = "note-" + std::to_string(note) + ".md";
    if (std::system((in + "add " + name + " && " + in + "commit -q -m Auto-save").c_str()) != 0) {
      state.SkipWithError("git commit failed");
    }
  });
}

}  // namespace

// A fixed 300 passes stays below the 1,000 notes, so no note is edited twice in a run.
BENCHMARK(BM_CommitOnSavePlain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_CommitOnSaveSealed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_CommitWithGitCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

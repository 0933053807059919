// A file's timeline in a busy folder: 50 notes and 10,000 commits, each changing one note in
// turn, so one note's 200 newest versions are spread over the whole history. Compared: the
// timeline through a current path index, the same after the index was lost (rebuild and
// store), the plain revision walk, and `git log -- note` for reference.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "file_log_path_index.hpp"
#include "git_service/file_log.hpp"
#include "git_service/git_service.hpp"
#include "scratch_home.hpp"

namespace {
namespace fs = std::filesystem;
using wren::git_service::GitService;

constexpr int NOTES = 50;
constexpr int COMMITS = 10'000;

struct Fixture {
  wren::bench::ScratchHome home;
  const fs::path root = home.root;
  fs::path notes;
  GitService* service = nullptr;
  // The order matters: the notes exist on disk before the service opens their shadow repository,
  // and that repository has to exist before git can import into it.
  Fixture() {
    notes = root / "notes";
    fs::create_directories(notes);
    for (int i = 0; i < NOTES; ++i) std::ofstream(note(i)) << "on disk\n";
    service = new GitService(root / "data");
    service->open_shadow_repo(notes);

    std::ofstream stream(root / "history.stream", std::ios::binary);
    for (int c = 0; c < COMMITS; ++c) {
      // Note 7 is written by commits 7, 57, 107 and so on up to 9957, which makes 10,000 / 50 =
      // 200 versions.
      std::string text = "# Note " + std::to_string(c % NOTES) + "\n\nversion " + std::to_string(c) + "\n";
      stream << "commit refs/heads/main\ncommitter Bench <bench@example.org> " << 1'700'000'000 + c
             << " +0000\ndata 9\nAuto-save\nM 100644 inline note-" << c % NOTES << ".md\ndata " << text.size()
             << "\n"
             << text << "\n";
    }
    // Closing flushes the stream, so the import reads all the commits.
    stream.close();
    run("fast-import --quiet < '" + (root / "history.stream").string() + "'");
    // The import only moves refs/heads/main. If HEAD is symbolic, update-ref follows it and sets
    // the branch it names, so the history becomes visible whatever that branch is called.
    run("update-ref HEAD refs/heads/main");
  }
  ~Fixture() {
    delete service;
  }
  std::string note(int i) const { return (notes / ("note-" + std::to_string(i) + ".md")).string(); }
  fs::path shadow() const { return service->shadow_dir_for(notes); }
  // Asks the service for the repository path, so it can be used only once service is set. A
  // failing command aborts the process.
  void run(const std::string& args) const {
    std::string command = "git -C '" + shadow().string() + "' " + args + " > /dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
  }
};

// Built on first use and shared by all four benchmarks. The index file is state that carries over
// between them, so the two that depend on it set it up themselves.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_TimelineIndexed(benchmark::State& state) {
  Fixture& f = fixture();
  f.service->get_file_log(f.note(7));  // builds and stores the index
  for (auto _ : state) benchmark::DoNotOptimize(f.service->get_file_log(f.note(7)));
}
BENCHMARK(BM_TimelineIndexed)->Unit(benchmark::kMillisecond);

void BM_TimelineAfterLosingTheIndex(benchmark::State& state) {
  Fixture& f = fixture();
  fs::path index = f.shadow() / wren::file_log_path_index::path_index_file_name;
  for (auto _ : state) {
    // Needed in every iteration, because the call below stores the index again. The removal is
    // part of the measured time, and a file that is already missing is no error.
    fs::remove(index);
    benchmark::DoNotOptimize(f.service->get_file_log(f.note(7)));
  }
}
BENCHMARK(BM_TimelineAfterLosingTheIndex)->Unit(benchmark::kMillisecond);

void BM_RevisionWalk(benchmark::State& state) {
  Fixture& f = fixture();
  auto repo = f.service->open_shadow_repo(f.notes);
  auto head = wren::git_service::head_commit(repo.get());
  // Copies the id out of the commit, so start doesn't depend on memory that head owns.
  git_oid start = *git_commit_id(head.get());
  for (auto _ : state) {
    // Takes the path relative to the repository, unlike get_file_log, which is given the full
    // path. Opening the repository and finding the head stay outside the timing.
    benchmark::DoNotOptimize(wren::git_service::file_log_walk(repo.get(), start, "note-7.md", {}));
  }
}
BENCHMARK(BM_RevisionWalk)->Unit(benchmark::kMillisecond);

void BM_GitLogCommand(benchmark::State& state) {
  Fixture& f = fixture();
  // The limit of 200 equals the number of versions note 7 has. The time includes starting a shell
  // and the git process, which the in-process runs don't pay.
  for (auto _ : state) f.run("log -n 200 --format=%H -- note-7.md");
}
BENCHMARK(BM_GitLogCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

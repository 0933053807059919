// Sealing a folder's history on confirm_encryption: one folder of 1,000 commits over 50 notes,
// against git rewriting the same history into a fresh repository (`git fast-export --all |
// git fast-import`). Each iteration starts both from the same plain history and times them back
// to back, so a busy machine slows both alike; the counters are milliseconds per call and our
// time over git's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "crypto/key.hpp"
#include "git_service/git_service.hpp"
#include "scratch_home.hpp"

namespace {
namespace fs = std::filesystem;
using wren::git_service::GitService;

constexpr int NOTES = 50;
constexpr int COMMITS = 1000;

// Each of the 30 paragraphs carries the version number, so a new version changes every paragraph
// line while the heading stays the same.
std::string note_text(int note, int version) {
  std::string text = "# Note " + std::to_string(note) + "\n\n";
  for (int line = 0; line < 30; ++line) {
    text += "Paragraph " + std::to_string(line) + " of version " + std::to_string(version) +
            ": plain words about the garden, the weather and the week ahead.\n";
  }
  return text;
}

// A command that fails ends the whole process, in the setup and in the timed part alike, so a
// broken git run can't show up as a fast one.
void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

struct Fixture {
  // This must stay declared before root, which is initialised from it; members are built in
  // declaration order.
  wren::bench::ScratchHome home;
  const fs::path root = home.root;
  fs::path workspace;
  fs::path pristine;
  GitService* service = nullptr;

  Fixture() {
    workspace = root / "workspace";
    service = new GitService(root / "data");
    fs::create_directories(workspace);
    for (int n = 0; n < NOTES; ++n) std::ofstream(workspace / ("note-" + std::to_string(n) + ".md")) << "on disk\n";
    service->open_shadow_repo(workspace);
    // Commit c changes note c % NOTES; the first adds every note.
    std::ofstream stream(root / "history.stream", std::ios::binary);
    // Holds the next version number of each note. Commit 0 writes version 0 of all 50 notes,
    // commit 1 writes version 1 of note 1, and note 0 gets its version 1 only at commit 50.
    std::vector<int> version(NOTES, 0);
    for (int c = 0; c < COMMITS; ++c) {
      // The 9 is the byte length of "Auto-save" and has to change with the message. No parent is
      // named: within one stream, fast-import puts each commit on the branch's current tip.
      stream << "commit refs/heads/master\ncommitter Bench <bench@example.org> " << 1'700'000'000 + c
             << " +0000\ndata 9\nAuto-save\n";
      for (int n = 0; n < NOTES; ++n) {
        if (c > 0 && n != c % NOTES) continue;
        std::string text = note_text(n, version[n]++);
        stream << "M 100644 inline note-" << n << ".md\ndata " << text.size() << "\n" << text << "\n";
      }
    }
    // Flushes the buffered tail to disk; without it the import below could read a truncated
    // stream.
    stream.close();
    git(shadow(), "fast-import --quiet < '" + (root / "history.stream").string() + "'");
    // Leaves the history in a single pack, so both sides read the same compact layout.
    git(shadow(), "repack -adq");
    pristine = root / "pristine";
    fs::copy(shadow(), pristine, fs::copy_options::recursive);
  }
  // The body runs before the members are destroyed, so the service is gone before home is torn
  // down.
  ~Fixture() {
    delete service;
  }

  fs::path shadow() const { return service->shadow_dir_for(workspace); }
  static void git(const fs::path& dir, const std::string& args) {
    run("git -C '" + dir.string() + "' " + args + " > /dev/null");
  }
  // Must run before each measured pair: confirm_encryption works on the shadow repository in
  // place, and the import needs an empty target. Removing the old directories first keeps files of
  // the previous round from mixing with the new ones.
  void reset() const {
    fs::remove_all(shadow());
    fs::copy(pristine, shadow(), fs::copy_options::recursive);
    fs::remove_all(root / "copy");
    run("git init -q --bare '" + (root / "copy").string() + "'");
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

void BM_ConfirmEncryptionAgainstFastExportImport(benchmark::State& state) {
  Fixture& f = fixture();
  const wren::crypto::MasterKey key = wren::crypto::MasterKey::generate();
  double ours = 0, git = 0;
  for (auto _ : state) {
    // Keeps the copying out of the library's own timer. That timer still covers both contenders
    // together, which is why each is also timed separately with seconds().
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
    ours += seconds([&] { f.service->confirm_encryption(f.workspace.string(), key); });
    git += seconds([&] {
      // Reads from pristine because the shadow repository has already been through
      // confirm_encryption at this point.
      run("git -C '" + f.pristine.string() + "' fast-export --all | git -C '" + (f.root / "copy").string() +
          "' fast-import --quiet");
    });
  }
  const double calls = static_cast<double>(state.iterations());
  // Total seconds become milliseconds per call: 2 s over 5 iterations gives 400.
  state.counters["ours_ms"] = ours * 1000 / calls;
  state.counters["git_ms"] = git * 1000 / calls;
  // A ratio of totals, so below 1 means ours was faster: 1 s against 2 s gives 0.5.
  state.counters["ours/git"] = ours / git;
}
BENCHMARK(BM_ConfirmEncryptionAgainstFastExportImport)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

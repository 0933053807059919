// Three-way merge of 100,000-line documents where each side edited 1% of the lines, scattered,
// with `git merge-file` on the same three files in the same run as the yardstick.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "file_io.hpp"
#include "merge3.hpp"

// Times an in-process three-way merge against a spawned git process on identical input. One shared
// fixture generates a base text and two edited copies, keeps them in memory and writes them to a
// temporary directory. The first benchmark merges the strings, the second rereads the files on
// each pass, and the third has git read them. The fixture is built before the timed loops, so
// generating it is not measured.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr size_t kLines = 100'000;
// 1,000 picks a side. Two sides picking among 100,000 lines meet on about 10 of them (1,000 ×
// 1,000 / 100,000), so the merge also has overlapping edits to settle.
constexpr size_t kEditsPerSide = kLines / 100;

class Documents {
 public:
  Documents() {
    std::string pattern = (fs::temp_directory_path() / "wren-merge-bench-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so pattern holds the real directory
    // afterwards.
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    // A fixed seed gives the same documents on each run. Both sides draw from this one generator
    // in turn, so their edits differ, and reordering the calls below changes the texts.
    std::mt19937 rng(11);
    const std::vector<std::string> words = {"stone", "light", "garden", "paper", "window",
                                            "orbit", "market", "signal", "harbor", "meadow",
                                            "copper", "lantern", "thread", "valley", "engine"};
    auto sentence = [&](size_t number) {
      std::string line = fmt::format("{}.", number);
      for (int w = 0; w < 8; ++w) line += " " + words[rng() % words.size()];
      return line + "\n";
    };
    std::vector<std::string> base_lines;
    for (size_t n = 0; n < kLines; ++n) base_lines.push_back(sentence(n));
    for (const auto& line : base_lines) base += line;
    yours = edit(base_lines, rng, sentence);
    disk = edit(base_lines, rng, sentence);
    write("base.md", base);
    write("yours.md", yours);
    write("disk.md", disk);
  }
  ~Documents() { fs::remove_all(root_); }

  std::string path(const char* name) const { return (root_ / name).string(); }

  std::string base, yours, disk;

 private:
  // Replaces, deletes or inserts at 1% of the lines, picked at random across the document.
  template <class Sentence>
  static std::string edit(const std::vector<std::string>& lines, std::mt19937& rng,
                          Sentence& sentence) {
    // Per line: 0 keeps it, 1 replaces it, 2 inserts a new line before it, 3 deletes it.
    std::vector<int> action(lines.size(), 0);
    // A line picked twice keeps only its later action, so slightly fewer than 1,000 lines may
    // change.
    for (size_t n = 0; n < kEditsPerSide; ++n) action[rng() % lines.size()] = 1 + rng() % 3;
    std::string out;
    for (size_t n = 0; n < lines.size(); ++n) {
      if (action[n] == 1) out += sentence(kLines + n);
      if (action[n] == 2) out += sentence(2 * kLines + n) + lines[n];
      // Action 3 matches none of these branches, which is what drops the line.
      if (action[n] == 0) out += lines[n];
    }
    return out;
  }

  void write(const char* name, const std::string& text) const {
    // The temporary stream closes at the end of this statement, so the text has left its buffer
    // before anything reads the file.
    std::ofstream(root_ / name, std::ios::binary) << text;
  }

  fs::path root_;
};

const Documents& documents() {
  // Built on the first call and shared by the benchmarks; its destructor removes the directory at
  // normal exit.
  static const Documents docs;
  return docs;
}

void BM_MergeTextsInMemory(benchmark::State& state) {
  const Documents& d = documents();
  uint32_t conflicts = 0;
  for (auto _ : state) {
    wren::merge3::MergeResult result = wren::merge3::merge_texts(d.base, d.yours, d.disk);
    conflicts = result.conflict_count;
    benchmark::DoNotOptimize(result.merged.data());
  }
  state.counters["conflicts"] = conflicts;
}
BENCHMARK(BM_MergeTextsInMemory)->Unit(benchmark::kMillisecond);

// The same merge with the three files read from disk, as the yardstick has to.
void BM_MergeTextsFromFiles(benchmark::State& state) {
  const Documents& d = documents();
  for (auto _ : state) {
    std::string base = wren::file_io::read_file(d.path("base.md"));
    std::string yours = wren::file_io::read_file(d.path("yours.md"));
    std::string disk = wren::file_io::read_file(d.path("disk.md"));
    wren::merge3::MergeResult result = wren::merge3::merge_texts(base, yours, disk);
    benchmark::DoNotOptimize(result.merged.data());
  }
}
BENCHMARK(BM_MergeTextsFromFiles)->Unit(benchmark::kMillisecond);

void BM_GitMergeFile(benchmark::State& state) {
  const Documents& d = documents();
  std::string yours = d.path("yours.md"), base = d.path("base.md"), disk = d.path("disk.md");
  // The order is current, base, other. With -p the result goes to standard output instead of over
  // yours.md, so each iteration merges the same input. The array points into the three strings
  // above, which must outlive it.
  std::vector<char*> argv = {const_cast<char*>("git"), const_cast<char*>("merge-file"),
                             const_cast<char*>("-p"), const_cast<char*>("-q"), yours.data(),
                             base.data(), disk.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("git did not start");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit status is the number of conflicts; a signal or a negative status is a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) >= 128) {
      state.SkipWithError("git merge-file failed");
      break;
    }
    // git caps the count at 127, so more conflicts than that would still show as 127.
    state.counters["conflicts"] = WEXITSTATUS(status);
  }
  // Both failures leave the loop with break, so this release runs for them too.
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_GitMergeFile)->Unit(benchmark::kMillisecond);

}  // namespace

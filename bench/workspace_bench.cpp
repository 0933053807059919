// Content search and backlinks over a generated workspace of 20,000 notes of about 2 KB, with
// ripgrep over the same tree in the same run as the yardstick for search (goal for a rare word:
// within 1.0x of rg's time). rg runs on the cores this process may use (run the bench under
// taskset to choose them) with as many threads as the search uses there, shown as the threads
// counter; a common word reaches the hit cap within the first few dozen notes, and files_read
// says how many the search read. Also the walk alone, and the file-name search over the whole
// tree.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "graph.hpp"
#include "parallel_chunks.hpp"
#include "workspace.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kNotesPerFolder = 200;
constexpr const char* kCommonWord = "river";
constexpr const char* kRareWord = "quillwort";
constexpr const char* kTarget = "f042/note-00042-007";

std::string note_path(const fs::path& root, int folder, int note) {
  return (root / fmt::format("f{:03}", folder) / fmt::format("note-{:05}-{:03}.md", folder, note)).string();
}

class Workspace {
 public:
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "wren-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    std::mt19937 rng(7);
    const std::vector<std::string> words = {
        "stone", "light", "garden", "paper", "window", "orbit", "market", "signal", "harbor",
        "meadow", "copper", "lantern", "thread", "valley", "engine", "cedar", "ladder", "comet",
        "Sparrow", "Canal", "ember", "glacier", "pocket", "violet", "anchor", "basalt", "tundra"};
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    std::uniform_int_distribution<int> folder_of(0, kFolders - 1), note_of(0, kNotesPerFolder - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    int index = 0;
    for (int f = 0; f < kFolders; ++f) {
      fs::create_directories(root_ / fmt::format("f{:03}", f));
      for (int n = 0; n < kNotesPerFolder; ++n, ++index) {
        std::string text = fmt::format("---\ntitle: Note {} of {}\ntags: [a, b]\n---\n# Heading {}\n\n", n, f, index);
        while (text.size() < 2000) {
          std::string line;
          for (int w = 0; w < 12; ++w) {
            line += words[pick(rng)];
            line += ' ';
          }
          if (percent(rng) < 10) line += fmt::format("see [[note-{:05}-{:03}]] ", folder_of(rng), note_of(rng));
          if (percent(rng) < 3) line += "a `code [[span]]` here ";
          text += line + kCommonWord + ".\n";
        }
        if (index % 4000 == 0) text += fmt::format("The {} grows here.\n", kRareWord);
        if (index % 500 == 0) text += fmt::format("Back to [[{}]] and [[{}|again]].\n", kTarget, "note-00042-007");
        std::ofstream(note_path(root_, f, n), std::ios::binary) << text;
      }
    }
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string root() const { return root_.string(); }

 private:
  fs::path root_;
};

const Workspace& workspace() {
  static Workspace instance;
  return instance;
}

// The threads the search reads the workspace's notes on.
size_t search_threads() { return wren::parallel::threads_for(kFolders * kNotesPerFolder); }

void BM_RankedSearch(benchmark::State& state, const char* word) {
  const std::string root = workspace().root();
  size_t hits = 0;
  for (auto _ : state) {
    auto results = wren::workspace::WorkspaceManager::search_content_ranked(
        root, word, false, wren::workspace::RANKED_SEARCH_CAP);
    hits = 0;
    for (const auto& f : results.files) hits += f.hits.size();
    state.counters["files_scanned"] = results.files_scanned;
    state.counters["files_read"] = results.files_read;
    state.counters["threads"] = static_cast<double>(search_threads());
    benchmark::DoNotOptimize(results);
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK_CAPTURE(BM_RankedSearch, common, kCommonWord)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RankedSearch, rare, kRareWord)->Unit(benchmark::kMillisecond);

void BM_RipgrepCount(benchmark::State& state, const char* word) {
  const size_t threads = search_threads();
  const std::string command =
      fmt::format("rg -j {} -i -c --no-messages {} '{}' > /dev/null", threads, word, workspace().root());
  state.counters["threads"] = static_cast<double>(threads);
  for (auto _ : state) {
    int status = std::system(command.c_str());
    if (status == -1) state.SkipWithError("rg did not run");
  }
}
BENCHMARK_CAPTURE(BM_RipgrepCount, common, kCommonWord)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RipgrepCount, rare, kRareWord)->Unit(benchmark::kMillisecond);

void BM_Backlinks(benchmark::State& state) {
  const std::string root = workspace().root();
  const std::string target = fmt::format("{}/{}.md", root, kTarget);
  size_t count = 0;
  for (auto _ : state) {
    auto backlinks = wren::graph::find_backlinks(root, target);
    count = backlinks.size();
    benchmark::DoNotOptimize(backlinks);
  }
  state.counters["backlinks"] = static_cast<double>(count);
}
BENCHMARK(BM_Backlinks)->Unit(benchmark::kMillisecond);

void BM_Walk(benchmark::State& state) {
  const std::string root = workspace().root();
  for (auto _ : state) benchmark::DoNotOptimize(wren::workspace::find_markdown_files(root));
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);

// The sidebar's file-name search: the whole tree built, then filtered by a query that a few
// names match.
void BM_FileNameSearch(benchmark::State& state) {
  const std::string root = workspace().root();
  size_t found = 0;
  for (auto _ : state) {
    auto matches = wren::workspace::WorkspaceManager::search(
        wren::workspace::WorkspaceManager::build_tree(root), "note-00042-00");
    found = matches.size();
    benchmark::DoNotOptimize(matches);
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FileNameSearch)->Unit(benchmark::kMillisecond);

}  // namespace

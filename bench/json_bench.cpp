// Reading and writing a 10 MB JSON document with our codec and with nlohmann-json's DOM, on
// the same bytes. Each read is measured in two heap states: warm_heap reads again and again in
// this process, so each read finds the memory the last one freed; fresh_process starts
// json_read_once for every read, so the heap is new, as it is for a tool that reads one file
// and exits.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/value.hpp"
#include "json_bench_document.hpp"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child gets
// this process's environment.
extern char** environ;

namespace {

using wren::bench::Entry;

// Built on the first call and kept, so the readers and writers here all work from the same bytes.
const std::string& document() {
  static const std::string text = wren::bench::json_document();
  return text;
}

// The document as a file for json_read_once, in a folder removed when the run ends.
class DocumentFile {
 public:
  DocumentFile() {
    // mkdtemp writes the final name over the XXXXXX in place, so it needs a string it can change.
    std::string pattern = (std::filesystem::temp_directory_path() / "wren-json-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    path_ = (folder_ / "document.json").string();
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    // A short write counts as a failure too, because a cut-off document would make the child read
    // something else.
    if (!out || std::fwrite(document().data(), 1, document().size(), out) != document().size()) std::abort();
    std::fclose(out);
  }
  ~DocumentFile() {
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

// The file is written on the first call and its folder removed at normal exit, so the returned
// path holds for the whole run.
const std::string& document_file() {
  static const DocumentFile file;
  return file.path();
}

// Runs json_read_once and answers the seconds its read took.
double read_in_fresh_process(const char* reader) {
  // The pipe carries the child's standard output back, and the child's copy of the read end is
  // closed.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  // Fetched before the spawn, so the file is complete when the child opens it.
  const std::string& file = document_file();
  char* argv[] = {const_cast<char*>(JSON_READ_ONCE), const_cast<char*>(reader), const_cast<char*>(file.c_str()),
                  nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, JSON_READ_ONCE, &actions, nullptr, argv, environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or the read loop below would never see the end of the
  // output and would hang.
  close(pipe_fds[1]);
  std::string out;
  char buffer[64];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained; a child blocked on a full pipe could not exit.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty()) std::abort();
  // The child prints nanoseconds: an output of 2500000 becomes 0.0025 seconds.
  return std::strtod(out.c_str(), nullptr) / 1e9;
}

void fresh_process(benchmark::State& state, const char* reader) {
  // Only the time the child reports is counted, so spawning it and writing the document file stay
  // out of the result. This works only with UseManualTime in the registration.
  for (auto _ : state) state.SetIterationTime(read_in_fresh_process(reader));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}

// The value is destroyed at the end of each iteration, so the time covers freeing it as well as
// reading it, and the next read can reuse that memory.
template <class Read>
void warm_heap(benchmark::State& state, Read read) {
  const std::string& text = document();
  for (auto _ : state) {
    auto value = read(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

auto read_ours = [](const std::string& text) { return wren::json::Value::parse(text); };
// Decodes straight into typed records, where the readers on either side build a generic JSON
// value.
auto read_ours_records = [](const std::string& text) { return wren::json::decode<std::vector<Entry>>(text); };
auto read_nlohmann = [](const std::string& text) { return nlohmann::json::parse(text); };

// Parsing happens once, before the loop, so only the dump is timed. The rate is based on the size
// of the source text, not of the output, which gives the three writers the same yardstick.
void write_ours(benchmark::State& state) {
  const std::string& text = document();
  auto value = wren::json::Value::parse(text);
  for (auto _ : state) {
    std::string out = value.dump();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void write_ours_records(benchmark::State& state) {
  const std::string& text = document();
  auto entries = wren::json::decode<std::vector<Entry>>(text);
  for (auto _ : state) {
    std::string out = wren::json::encode(entries);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void write_nlohmann(benchmark::State& state) {
  const std::string& text = document();
  auto value = nlohmann::json::parse(text);
  for (auto _ : state) {
    std::string out = value.dump();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK_CAPTURE(warm_heap, read_ours, read_ours)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warm_heap, read_ours_records, read_ours_records)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warm_heap, read_nlohmann, read_nlohmann)->Unit(benchmark::kMillisecond);
// The quoted word is passed to json_read_once as its first argument and picks the reader there.
BENCHMARK_CAPTURE(fresh_process, read_ours, "ours")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fresh_process, read_ours_records, "ours_records")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fresh_process, read_nlohmann, "nlohmann")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(write_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(write_ours_records)->Unit(benchmark::kMillisecond);
BENCHMARK(write_nlohmann)->Unit(benchmark::kMillisecond);

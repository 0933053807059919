// Reads one JSON file once with one reader, in a process of its own, and prints how long the
// read took in nanoseconds. json_bench starts it for each fresh-process figure: no earlier read
// has shaped this heap.
//   json_read_once ours|ours_records|nlohmann FILE
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/value.hpp"
#include "json_bench_document.hpp"

namespace {

// Where each result goes so that no read can be optimised away.
void* volatile kept = nullptr;

// One allocation of the file's exact size: a buffer grown step by step would free blocks on
// the way and so move glibc's mmap and trim thresholds before the read starts.
std::string read_file(const char* path) {
  std::string text(std::filesystem::file_size(path), '\0');
  std::FILE* file = std::fopen(path, "rb");
  if (!file || std::fread(text.data(), 1, text.size(), file) != text.size()) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(1);
  }
  std::fclose(file);
  return text;
}

void read_once(std::string_view reader, const std::string& text) {
  if (reader == "ours") {
    kept = new wren::json::Value(wren::json::Value::parse(text));
  } else if (reader == "ours_records") {
    kept = new auto(wren::json::decode<std::vector<wren::bench::Entry>>(text));
  } else if (reader == "nlohmann") {
    kept = new nlohmann::json(nlohmann::json::parse(text));
  } else {
    std::fprintf(stderr, "unknown reader %.*s\n", static_cast<int>(reader.size()), reader.data());
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ours|ours_records|nlohmann FILE\n", argv[0]);
    return 2;
  }
  const std::string text = read_file(argv[2]);
  auto start = std::chrono::steady_clock::now();
  read_once(argv[1], text);
  auto elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()));
  std::fflush(stdout);
  // Freeing the tree is no part of a read; the process ends here.
  std::_Exit(0);
}

// Reading and writing a 10 MB JSON document with our codec and with nlohmann-json's DOM, on
// the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "json/record.hpp"
#include "json/value.hpp"

namespace {

struct Span {
  uint32_t start = 0;
  uint32_t len = 0;
  uint16_t style = 0;
};

struct Entry {
  uint64_t id = 0;
  std::string title;
  std::string body;
  double score = 0;
  bool pinned = false;
  std::vector<std::string> tags;
  std::vector<Span> spans;
};

}  // namespace

WREN_JSON_RECORD(Span, "Span", field("start", &T::start), field("len", &T::len),
                 field("style", &T::style));
WREN_JSON_RECORD(Entry, "Entry", field("id", &T::id), field("title", &T::title),
                 field("body", &T::body), field("score", &T::score), field("pinned", &T::pinned),
                 field("tags", &T::tags), field("spans", &T::spans));

namespace {

// About 10 MB of records mixing prose, escapes, non-ASCII text, numbers and nesting.
const std::string& document() {
  static const std::string text = [] {
    std::vector<Entry> entries;
    uint64_t seed = 12345;
    auto next = [&] {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      return seed >> 33;
    };
    std::string out;
    size_t size = 0;
    for (uint64_t i = 0; size < 10 * 1000 * 1000; ++i) {
      Entry e;
      e.id = i * 7919;
      e.title = fmt::format("Note {} — caf\u00e9 \"draft\" {}", i, next() % 1000);
      e.body = fmt::format("Line one of {}\nLine two\twith a tab and a \\ backslash; ", i);
      for (int w = 0; w < 6; ++w) e.body += fmt::format("word{} ", next() % 100000);
      e.score = static_cast<double>(next() % 100000) / 7.0;
      e.pinned = next() % 2 == 0;
      for (int t = 0; t < 3; ++t) e.tags.push_back(fmt::format("tag-{}", next() % 50));
      for (int s = 0; s < 4; ++s) {
        e.spans.push_back({static_cast<uint32_t>(next() % 4000), static_cast<uint32_t>(next() % 80),
                           static_cast<uint16_t>(next() % 40)});
      }
      size += wren::json::encode(e).size() + 1;
      entries.push_back(std::move(e));
    }
    return wren::json::encode(entries);
  }();
  return text;
}

void read_ours(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto value = wren::json::Value::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void read_ours_records(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto entries = wren::json::decode<std::vector<Entry>>(text);
    benchmark::DoNotOptimize(entries);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void read_nlohmann(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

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

BENCHMARK(read_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(read_ours_records)->Unit(benchmark::kMillisecond);
BENCHMARK(read_nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(write_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(write_ours_records)->Unit(benchmark::kMillisecond);
BENCHMARK(write_nlohmann)->Unit(benchmark::kMillisecond);

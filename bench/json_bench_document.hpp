// The 10 MB JSON document the JSON benchmarks read and write, and the records it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "json/record.hpp"

namespace wren::bench {

// Builds a large, repeatable JSON text for benchmarks from a list of generated records. The two
// registrations list the fields that the encoder and decoder handle. json_document() draws its
// values from a fixed seed, so each call starts from the same state and yields the same text.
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

}  // namespace wren::bench

WREN_JSON_RECORD(wren::bench::Span, "Span", field("start", &T::start), field("len", &T::len),
                 field("style", &T::style));
WREN_JSON_RECORD(wren::bench::Entry, "Entry", field("id", &T::id), field("title", &T::title),
                 field("body", &T::body), field("score", &T::score), field("pinned", &T::pinned),
                 field("tags", &T::tags), field("spans", &T::spans));

namespace wren::bench {

// About 10 MB of records mixing prose, escapes, non-ASCII text, numbers and nesting.
inline std::string json_document() {
  std::vector<Entry> entries;
  uint64_t seed = 12345;
  // A linear congruential step, wrapping modulo 2^64. The shift keeps the top 31 bits because the
  // low ones repeat quickly: the lowest just alternates, which next() % 2 would expose.
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed >> 33;
  };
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
      // Braces evaluate their elements left to right, so the three draws keep a fixed order under
      // any compiler.
      e.spans.push_back({static_cast<uint32_t>(next() % 4000), static_cast<uint32_t>(next() % 80),
                         static_cast<uint16_t>(next() % 40)});
    }
    // Each record is encoded once here just to measure it; the extra 1 counts the comma between
    // array elements.
    size += json::encode(e).size() + 1;
    entries.push_back(std::move(e));
  }
  return json::encode(entries);
}

}  // namespace wren::bench

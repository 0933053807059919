// What every harness checks with: a broken property prints what broke and aborts, which the
// fuzzing engine and the corpus replay both report as a failure with the input that caused it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wren::fuzz {

[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) fail(what, detail);
}

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Reads `text` as a value, or nothing when the reader refuses it with a `Refusal`.
template <class Refusal, class Read>
auto read_or_refuse(Read&& read, std::string_view text) -> std::optional<decltype(read(text))> {
  try {
    return read(text);
  } catch (const Refusal&) {
    return std::nullopt;
  }
}

// What a reader accepts, its writer writes; that text reads back as the same value and writes
// again as the same text.
template <class Refusal, class Read, class Write>
void check_round_trip(std::string_view text, Read&& read, Write&& write, std::string_view what) {
  auto value = read_or_refuse<Refusal>(read, text);
  if (!value) return;
  const std::string written = write(*value);
  auto again = read_or_refuse<Refusal>(read, written);
  check(again.has_value(), what, "its own output does not read back:\n" + written);
  check(*again == *value, what, "reads back as another value:\n" + written);
  check(write(*again) == written, what, "writes differently the second time:\n" + written);
}

// A small deterministic generator, so a harness can draw choices (chunk sizes, budgets) from
// the input's first bytes and replay them exactly.
class Draws {
 public:
  explicit Draws(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  size_t below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(next() % bound); }

 private:
  uint64_t state_;
};

// The first `count` bytes as a number (fewer when the input is shorter), taken off the input.
inline uint64_t take_seed(std::string_view& input, size_t count) {
  uint64_t seed = 0;
  for (size_t i = 0; i < count && !input.empty(); ++i) {
    seed = (seed << 8) | static_cast<uint8_t>(input.front());
    input.remove_prefix(1);
  }
  return seed;
}

}  // namespace wren::fuzz

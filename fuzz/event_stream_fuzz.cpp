// The event-stream decoder: a stream cut into chunks of any sizes decodes exactly as the same
// bytes in one chunk, events and failure alike. The input's first bytes choose the cuts and the
// line cap (small, so the cap is met too).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ai/sse.hpp"
#include "fuzz_check.hpp"

namespace {

using wren::ai::sse::Decoder;

struct Decoded {
  std::vector<std::string> events;
  std::optional<std::string> failure;
  bool operator==(const Decoded&) const = default;
};

template <class NextCut>
Decoded decode(std::string_view stream, size_t max_line, NextCut next_cut) {
  Decoder decoder(max_line);
  Decoded out;
  while (!stream.empty() && !out.failure) {
    const size_t cut = std::min(stream.size(), next_cut());
    out.failure = decoder.feed(stream.substr(0, cut), out.events);
    stream.remove_prefix(cut);
  }
  if (!out.failure) out.failure = decoder.finish();
  return out;
}

std::string describe(const Decoded& d) {
  std::string out = d.failure ? "failure: " + *d.failure + "\n" : "no failure\n";
  for (const auto& e : d.events) out += "event: [" + e + "]\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view stream = wren::fuzz::as_text(data, size);
  wren::fuzz::Draws draws(wren::fuzz::take_seed(stream, 4));
  const size_t max_line = 1 + draws.below(64) * (draws.below(4) == 0 ? 1024 : 1);
  const Decoded whole = decode(stream, max_line, [&] { return stream.size(); });
  const size_t largest = 1 + draws.below(16);
  const Decoded cut = decode(stream, max_line, [&] { return draws.below(largest + 1); });
  wren::fuzz::check(cut == whole, "chunked event stream decodes as one chunk",
                    "one chunk:\n" + describe(whole) + "chunked:\n" + describe(cut));
  return 0;
}

/*
 * Checks UTF-8 and rebuilds ill-formed text by copying ASCII runs and valid sequences and writing
 * a replacement for each bad part.
 */
#include "runtime/utf8.hpp"

#include <cstring>

#include "utf8_check.hpp"

namespace wrenfold_core::runtime {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

bool isWellFormedUtf8(const uint8_t* data, size_t size) noexcept { return wren::utf8::is_well_formed(data, size); }

std::string repairUtf8(const uint8_t* data, size_t size) {
  // Almost every text is well-formed: one check, then one copy.
  if (isWellFormedUtf8(data, size)) return std::string(reinterpret_cast<const char*>(data), size);
  std::string out;
  // Only a first guess: one bad byte grows to three, so the result can outgrow it.
  out.reserve(size);
  size_t at = 0;
  while (at < size) {
    const size_t run = wren::utf8::ascii_run_end(data, at, size);  // ASCII runs are copied whole
    if (run > at) {
      out.append(reinterpret_cast<const char*>(data + at), run - at);
      at = run;
      continue;
    }
    size_t subpart = 0;
    // Length 0 means ill-formed, and subpart then says how many bytes to skip: for C3 28, C3 is
    // replaced and 28 is copied as ASCII on the next round.
    const size_t length = wren::utf8::sequence_at(data + at, size - at, &subpart);
    if (length != 0) {
      out.append(reinterpret_cast<const char*>(data + at), length);
      at += length;
    } else {
      out.append(kReplacement, 3);
      at += subpart;
    }
  }
  return out;
}

}  // namespace wrenfold_core::runtime

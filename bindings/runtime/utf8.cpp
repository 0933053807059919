#include "runtime/utf8.hpp"

#include <cstring>

#include "utf8_check.hpp"

namespace wrenfold_core::runtime {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Where the run of ASCII bytes from `at` ends. Notes are mostly ASCII, so it checks eight bytes
// at a time: this scan runs over the whole text on every call that carries one.
size_t asciiRunEnd(const uint8_t* data, size_t at, size_t size) noexcept {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  while (size - at >= sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, data + at, sizeof word);
    if ((word & kHighBits) != 0) break;
    at += sizeof word;
  }
  while (at < size && data[at] < 0x80) ++at;
  return at;
}

// The length of the well-formed sequence at data[0..size), or 0 with `subpart` set to the
// number of bytes making up its maximal ill-formed subpart (at least 1).
size_t sequenceAt(const uint8_t* data, size_t size, size_t& subpart) noexcept {
  const uint8_t lead = data[0];
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range allowed for the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    subpart = 1;
    return 0;
  }
  size_t i = 1;
  for (; i < length; ++i) {
    if (i >= size) break;
    const uint8_t byte = data[i];
    const uint8_t lo = i == 1 ? low : 0x80;
    const uint8_t hi = i == 1 ? high : 0xBF;
    if (byte < lo || byte > hi) break;
  }
  if (i == length) return length;
  subpart = i;
  return 0;
}

}  // namespace

bool isWellFormedUtf8(const uint8_t* data, size_t size) noexcept { return wren::utf8::is_well_formed(data, size); }

std::string repairUtf8(const uint8_t* data, size_t size) {
  // Almost every text is well-formed: one check, then one copy.
  if (isWellFormedUtf8(data, size)) return std::string(reinterpret_cast<const char*>(data), size);
  std::string out;
  out.reserve(size);
  size_t at = 0;
  while (at < size) {
    const size_t run = asciiRunEnd(data, at, size);  // ASCII runs are copied whole
    if (run > at) {
      out.append(reinterpret_cast<const char*>(data + at), run - at);
      at = run;
      continue;
    }
    size_t subpart = 0;
    const size_t length = sequenceAt(data + at, size - at, subpart);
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

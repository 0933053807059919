// UTF-8 decoding with repair: every ill-formed sequence becomes U+FFFD, one replacement per
// maximal subpart (the Unicode standard's recommended practice), so decoding never fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wrenfold_core::runtime {

// The bytes as well-formed UTF-8: a copy, with each maximal ill-formed subpart replaced.
std::string repairUtf8(const uint8_t* data, size_t size);
inline std::string repairUtf8(std::string_view text) {
  return repairUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
// Whether the bytes are well-formed UTF-8 already.
bool isWellFormedUtf8(const uint8_t* data, size_t size) noexcept;

}  // namespace wrenfold_core::runtime

// Helpers for the bindings' tests: buffers made by the core from hex, and hex of written bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core_buffer.hpp"
#include "runtime/core_call.hpp"

namespace wrenfold_core::testing {

inline std::vector<uint8_t> fromHex(std::string_view hex) {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (const char c : hex) {
    if (c != ' ') digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

inline std::string toHex(const uint8_t* data, size_t size) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    if (i != 0) hex += ' ';
    hex += digits[data[i] >> 4];
    hex += digits[data[i] & 0xF];
  }
  return hex;
}
inline std::string toHex(const std::vector<uint8_t>& bytes) { return toHex(bytes.data(), bytes.size()); }

// A buffer of the core's allocator holding the bytes, as the core would hand one over.
inline CoreBuffer coreBufferOf(std::string_view hex) {
  runtime::ensureCoreInitialized();
  return runtime::bytesToBuffer(fromHex(hex));
}

}  // namespace wrenfold_core::testing

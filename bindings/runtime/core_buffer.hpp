// Buffers of the core's allocator: made from our bytes by the core, handed back to be freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "wrenfold_core.h"

namespace wrenfold_core::runtime {

// A copy of the bytes in a new core buffer; a failure stops the process.
CoreBuffer bytesToBuffer(const uint8_t* data, size_t size);
inline CoreBuffer bytesToBuffer(const std::vector<uint8_t>& bytes) {
  return bytesToBuffer(bytes.data(), bytes.size());
}
inline CoreBuffer bytesToBuffer(std::string_view text) {
  return bytesToBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
// Hands a buffer back to the core; a failure stops the process.
void freeBuffer(CoreBuffer buffer) noexcept;

// A buffer the bindings own until they hand it on; freed on every other path.
class OwnedBuffer {
 public:
  explicit OwnedBuffer(CoreBuffer buffer) noexcept : buffer_(buffer), owned_(true) {}
  ~OwnedBuffer() {
    if (owned_) freeBuffer(buffer_);
  }
  OwnedBuffer(const OwnedBuffer&) = delete;
  OwnedBuffer& operator=(const OwnedBuffer&) = delete;

  const CoreBuffer& get() const noexcept { return buffer_; }
  CoreBuffer release() noexcept {
    owned_ = false;
    return buffer_;
  }

 private:
  CoreBuffer buffer_;
  bool owned_;
};

}  // namespace wrenfold_core::runtime

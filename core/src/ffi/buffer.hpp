// The byte buffers that cross the C interface: allocation from the core's allocator, the
// invariant check on every buffer that comes in, and the owner of an argument buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wrenfold_core.h"

namespace wren::ffi {

// Memory for `size` bytes; running out ends the process after saying so on standard error.
uint8_t* allocate_or_die(size_t size);
uint8_t* reallocate_or_die(uint8_t* data, size_t size);

inline constexpr CoreBuffer EMPTY_BUFFER{0, 0, nullptr};
inline constexpr uint64_t MAX_CAPACITY = 9'223'372'036'854'775'807ull;

// Throws UnexpectedFailure naming the broken invariant: null data with a capacity or a length,
// or a length above the capacity.
void check_invariants(const CoreBuffer& buffer);
// Releases the memory of a buffer whose invariants hold; a capacity of 0 owns nothing.
void release(const CoreBuffer& buffer) noexcept;
// A new buffer holding a copy of `bytes`; empty ones get a placeholder that owns no memory.
CoreBuffer copy_to_buffer(std::string_view bytes);

// An argument buffer, owned by the core from the moment the call begins and released when it
// ends, read or not. A buffer that breaks the invariants is never freed: its memory is unknown.
class ArgBuffer {
 public:
  explicit ArgBuffer(CoreBuffer buffer) noexcept : buffer_(buffer) {}
  ~ArgBuffer() {
    if (buffer_.len <= buffer_.capacity && (buffer_.data != nullptr || buffer_.capacity == 0)) {
      release(buffer_);
    }
  }
  ArgBuffer(const ArgBuffer&) = delete;
  ArgBuffer& operator=(const ArgBuffer&) = delete;

  // The bytes in use, after the invariant check.
  std::string_view bytes() const;

 private:
  CoreBuffer buffer_;
};

}  // namespace wren::ffi

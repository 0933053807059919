/*
 * Creates, grows and frees the byte buffers that cross the C interface. Capacity marks ownership:
 * a non-zero one means the data is a heap block to be freed, zero means there is nothing to free,
 * whether the pointer is null or the shared placeholder. Entry points that take a buffer check its
 * invariants before touching it, and throw inside call_frame when they are broken. Running out of
 * memory ends the process instead, so callers of the allocators need no null check.
 */
#include "ffi/buffer.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "error.hpp"
#include "ffi/frame.hpp"

namespace wren::ffi {

namespace {

[[noreturn]] void out_of_memory(size_t size) {
  std::fprintf(stderr, "memory allocation of %zu bytes failed\n", size);
  std::abort();
}

// The non-null data of an empty buffer the core makes; never read, never freed.
uint8_t empty_placeholder = 0;

}  // namespace

uint8_t* allocate_or_die(size_t size) {
  // malloc(0) may return null, which would look like a failure, so at least one byte is requested.
  auto* data = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (data == nullptr) out_of_memory(size);
  return data;
}

// `data` must come from the malloc family and is dead after the call; use the returned pointer.
uint8_t* reallocate_or_die(uint8_t* data, size_t size) {
  auto* moved = static_cast<uint8_t*>(std::realloc(data, size == 0 ? 1 : size));
  if (moved == nullptr) out_of_memory(size);
  return moved;
}

void check_invariants(const CoreBuffer& buffer) {
  if (buffer.data == nullptr && buffer.capacity != 0) {
    throw UnexpectedFailure("buffer has null data with a non-zero capacity");
  }
  if (buffer.data == nullptr && buffer.len != 0) {
    throw UnexpectedFailure("buffer has null data with a non-zero length");
  }
  if (buffer.len > buffer.capacity) {
    throw UnexpectedFailure(fmt::format("buffer length {} exceeds its capacity {}", buffer.len,
                                        buffer.capacity));
  }
}

void release(const CoreBuffer& buffer) noexcept {
  // With capacity zero the data may be the static placeholder, which must not reach free.
  if (buffer.capacity != 0) std::free(buffer.data);
}

CoreBuffer copy_to_buffer(std::string_view bytes) {
  if (bytes.empty()) return CoreBuffer{0, 0, &empty_placeholder};
  auto* data = allocate_or_die(bytes.size());
  std::memcpy(data, bytes.data(), bytes.size());
  return CoreBuffer{bytes.size(), bytes.size(), data};
}

// The view owns nothing and is valid only while the buffer's memory lives.
std::string_view ArgBuffer::bytes() const {
  check_invariants(buffer_);
  if (buffer_.len == 0) return {};
  return {reinterpret_cast<const char*>(buffer_.data), static_cast<size_t>(buffer_.len)};
}

}  // namespace wren::ffi

// The buffer entry points: each runs inside the failure barrier and answers an empty buffer on
// failure.

using wren::ffi::call_frame;

extern "C" CoreBuffer ffi_wrenfold_core_buffer_alloc(uint64_t size, CallStatus* status) {
  return call_frame<CoreBuffer>(status, false, [&]() -> CoreBuffer {
    if (size > wren::ffi::MAX_CAPACITY) throw wren::UnexpectedFailure("capacity overflow");
    if (size == 0) return CoreBuffer{0, 0, &wren::ffi::empty_placeholder};
    // The length returned equals the capacity, so the bytes must be zeroed: the caller may read
    // them before writing.
    auto* data = static_cast<uint8_t*>(std::calloc(size, 1));
    if (data == nullptr) wren::ffi::out_of_memory(size);
    return CoreBuffer{size, size, data};
  });
}

extern "C" CoreBuffer ffi_wrenfold_core_buffer_from_bytes(CallerBytes bytes, CallStatus* status) {
  return call_frame<CoreBuffer>(status, false, [&]() -> CoreBuffer {
    if (bytes.data == nullptr) {
      if (bytes.len != 0) throw wren::UnexpectedFailure("null bytes with a non-zero length");
      return wren::ffi::copy_to_buffer({});
    }
    // A negative length would become an enormous size_t in the cast below.
    if (bytes.len < 0) {
      throw wren::UnexpectedFailure(fmt::format("bytes length negative or overflowed: {}", bytes.len));
    }
    return wren::ffi::copy_to_buffer(
        {reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.len)});
  });
}

extern "C" void ffi_wrenfold_core_buffer_free(CoreBuffer buf, CallStatus* status) {
  call_frame<void>(status, false, [&] {
    wren::ffi::check_invariants(buf);
    wren::ffi::release(buf);
  });
}

// Takes over `buf` and returns its replacement; the caller must go on with the returned buffer, as
// the old data pointer may be gone.
extern "C" CoreBuffer ffi_wrenfold_core_buffer_reserve(CoreBuffer buf, uint64_t additional,
                                                       CallStatus* status) {
  return call_frame<CoreBuffer>(status, false, [&]() -> CoreBuffer {
    wren::ffi::check_invariants(buf);
    // Cannot wrap, since check_invariants has ensured that len does not exceed capacity.
    if (buf.capacity - buf.len >= additional) return buf;
    // The buffer is consumed whatever happens next.
    if (additional > wren::ffi::MAX_CAPACITY - buf.len) {
      wren::ffi::release(buf);
      throw wren::UnexpectedFailure("capacity overflow");
    }
    const uint64_t needed = buf.len + additional;
    // Doubling keeps repeated small reserves from reallocating each time, and is capped so it
    // cannot overflow. Capacity 16, length 10 and 10 more need 20 and get 32; an empty buffer
    // asking for 3 gets 8.
    uint64_t capacity = std::max<uint64_t>({buf.capacity > wren::ffi::MAX_CAPACITY / 2
                                                ? wren::ffi::MAX_CAPACITY
                                                : buf.capacity * 2,
                                            needed, 8});
    // An empty buffer may point at the placeholder, which realloc must not be given.
    uint8_t* data = buf.capacity == 0 ? wren::ffi::allocate_or_die(capacity)
                                      : wren::ffi::reallocate_or_die(buf.data, capacity);
    return CoreBuffer{capacity, buf.len, data};
  });
}

/*
 * Both directions go through callCore, which throws on a failed status, and infallible turns that
 * exception into a stop of the process, so a caller either gets its result or never resumes.
 */
#include "runtime/core_buffer.hpp"

#include <limits>
#include <string>

#include "runtime/core_call.hpp"
#include "runtime/fatal.hpp"

namespace wrenfold_core::runtime {

CoreBuffer bytesToBuffer(const uint8_t* data, size_t size) {
  // The length crosses as an int32_t, so a larger size would not survive the cast below.
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    fatal("a value of " + std::to_string(size) + " bytes is longer than the interface can carry");
  }
  return infallible("ffi_wrenfold_core_buffer_from_bytes", [&] {
    return callCore([&](CallStatus* status) {
      return ffi_wrenfold_core_buffer_from_bytes(CallerBytes{static_cast<int32_t>(size), data}, status);
    });
  });
}

void freeBuffer(CoreBuffer buffer) noexcept {
  infallible("ffi_wrenfold_core_buffer_free", [&] {
    callCore([&](CallStatus* status) { ffi_wrenfold_core_buffer_free(buffer, status); });
  });
}

}  // namespace wrenfold_core::runtime

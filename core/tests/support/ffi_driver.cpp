/*
 * Wraps the C interface's buffers, statuses and callback handles for tests. Bytes go in through
 * the core's own entry point and come out through a helper that also frees the buffer, so each
 * buffer may be taken only once. A failing helper call throws, as it is not the result under test.
 */
#include "ffi_driver.hpp"

#include <exception>
#include <thread>

#include <fmt/format.h>

#include "ffi/callback.hpp"
#include "ffi/frame.hpp"

namespace wren::testing {

CallStatus fresh_status() { return CallStatus{0, {0, 0, nullptr}}; }

CoreBuffer buffer_of(std::string_view bytes) {
  CallStatus status = fresh_status();
  CoreBuffer buffer = ffi_wrenfold_core_buffer_from_bytes(
      CallerBytes{static_cast<int32_t>(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data())},
      &status);
  if (status.code != 0) throw std::runtime_error("buffer_of: " + take_error(status));
  return buffer;
}

std::string take_bytes(CoreBuffer buffer) {
  std::string bytes;
  // An empty buffer may have a null pointer, so nothing is read from it, but it is still freed.
  if (buffer.len != 0) bytes.assign(reinterpret_cast<const char*>(buffer.data), buffer.len);
  CallStatus status = fresh_status();
  ffi_wrenfold_core_buffer_free(buffer, &status);
  if (status.code != 0) throw std::runtime_error("take_bytes: " + take_error(status));
  return bytes;
}

std::string take_error(CallStatus& status) {
  std::string bytes = take_bytes(status.error_buf);
  // The error buffer was just freed; resetting the status keeps it from being released twice.
  status = fresh_status();
  return bytes;
}

std::string hex(std::string_view bytes) {
  std::string out;
  for (unsigned char byte : bytes) out += fmt::format("{}{:02X}", out.empty() ? "" : " ", byte);
  return out;
}

CoreBuffer run_in_frame(CallStatus* status, bool fallible, const std::function<CoreBuffer()>& body) {
  return ffi::call_frame<CoreBuffer>(status, fallible, body);
}

std::optional<std::string> drive_callback(
    uint64_t handle, const std::function<void(ai::AiStreamCallback&)>& script) {
  auto callback = ffi::CallbackArg(handle).adopt();
  std::optional<std::string> failure;
  // Capturing by reference works because the join below comes before the return, which also makes
  // the failure readable here.
  std::thread request([&, owned = std::move(callback)]() mutable {
    try {
      script(*owned);
    } catch (const std::exception& error) {
      // An exception leaving the thread's function would end the whole process.
      failure = error.what();
    }
    // Drops this reference on the request's thread, not on the caller's.
    owned.reset();
  });
  request.join();
  return failure;
}

void end_call_without_adopting(uint64_t handle) { ffi::CallbackArg unadopted(handle); }

}  // namespace wren::testing

/*
 * Fills the caller's status after a failure and converts top-level booleans and strings. Both
 * reporters try to build a payload first and fall back to code 2 with an empty buffer, so
 * reporting a failure cannot throw.
 */
#include "ffi/frame.hpp"

#include "wrenfold_core_codecs.hpp"

namespace wren::ffi {

namespace {

void set_status(CallStatus* status, int8_t code, CoreBuffer payload) noexcept {
  // With no status to carry it, the payload would have no owner, so it is freed here.
  if (status == nullptr) {
    release(payload);
    return;
  }
  status->code = code;
  status->error_buf = payload;
}

}  // namespace

void report_declared(CallStatus* status, const WrenError& error) noexcept {
  try {
    set_status(status, 1, lower_value(error, codec::write_WrenError));
  } catch (...) {
    set_status(status, 2, EMPTY_BUFFER);
  }
}

void report_unexpected(CallStatus* status, std::string_view message) noexcept {
  try {
    set_status(status, 2, copy_to_buffer(message));
  } catch (...) {
    set_status(status, 2, EMPTY_BUFFER);
  }
}

bool lift_bool(int8_t value) {
  // Through the unsigned byte, -1 becomes 255 and is refused like 2.
  const auto byte = static_cast<uint8_t>(value);
  if (byte > 1) throw LiftError("unexpected byte for Boolean");
  return byte == 1;
}

std::string lift_string(const ArgBuffer& buffer) {
  auto bytes = buffer.bytes();
  if (auto problem = utf8_problem(bytes)) throw LiftError(*problem);
  return std::string(bytes);
}

CoreBuffer lower_string(std::string_view text) { return copy_to_buffer(text); }

}  // namespace wren::ffi

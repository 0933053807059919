// The call frame of every entry point: the failure barrier, the lifting of arguments with the
// argument's name in front of a failure, and the lowering of results and of WrenError.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "error.hpp"
#include "ffi/buffer.hpp"
#include "ffi/wire.hpp"
#include "wrenfold_core.h"

namespace wren::ffi {

// Code 1 with the lowered error; code 2 with an empty buffer if even that cannot be built.
void report_declared(CallStatus* status, const WrenError& error) noexcept;
// Code 2 with the message's bytes; an empty buffer if even that cannot be built.
void report_unexpected(CallStatus* status, std::string_view message) noexcept;

// Runs `body` so that nothing crosses into the caller: a WrenError of a fallible operation is a
// declared error, any other failure is unexpected, and every failure answers the zero value.
template <class R, class Body>
R call_frame(CallStatus* status, bool fallible, Body&& body) noexcept {
  try {
    if constexpr (std::is_void_v<R>) {
      body();
      return;
    } else {
      return body();
    }
  } catch (const WrenError& error) {
    if (fallible) {
      report_declared(status, error);
    } else {
      report_unexpected(status, error.what());
    }
  } catch (const std::exception& error) {
    report_unexpected(status, error.what());
  } catch (...) {
    report_unexpected(status, "Unknown panic!");
  }
  if constexpr (!std::is_void_v<R>) return R{};
}

// Lifts one argument; a lifting failure becomes an unexpected failure naming the argument.
template <class Lift>
auto lift_arg(std::string_view name, Lift&& lift) {
  try {
    return lift();
  } catch (const LiftError& error) {
    throw UnexpectedFailure(std::string("Failed to convert arg '") + std::string(name) + "':\n" +
                            error.what());
  }
}

// A top-level bool: the i8 as an unsigned byte, 0 or 1.
bool lift_bool(int8_t value);
// A top-level text: the bare bytes, which must be UTF-8.
std::string lift_string(const ArgBuffer& buffer);
// A top-level text result: one copy into a buffer of its own.
CoreBuffer lower_string(std::string_view text);

// A buffer-borne value: exactly one value and nothing after it.
template <class T, class ReadValue>
T lift_buffer(const ArgBuffer& buffer, ReadValue read_value) {
  Reader reader(buffer.bytes());
  T value = read_value(reader);
  if (reader.remaining() != 0) {
    throw LiftError("junk data left in buffer after lifting (count: " +
                    std::to_string(reader.remaining()) + ")");
  }
  return value;
}

template <class T, class WriteValue>
CoreBuffer lower_value(const T& value, WriteValue write_value) {
  Writer writer;
  write_value(writer, value);
  return writer.release();
}

}  // namespace wren::ffi

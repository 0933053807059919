// Test drivers for the C interface: the real call frame around a test's own body, the callback
// calls an assistant request would make from its thread, and small buffer helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ai/mod.hpp"
#include "wrenfold_core.h"

namespace wren::testing {

// A status as the caller prepares it before each call.
CallStatus fresh_status();
// A core buffer holding `bytes`, made through the buffer entry point.
CoreBuffer buffer_of(std::string_view bytes);
// The buffer's bytes; the buffer is released.
std::string take_bytes(CoreBuffer buffer);
// The status's payload; its buffer is released and the status made fresh again.
std::string take_error(CallStatus& status);
// "00 00 00 07 ..." of the bytes, for readable failures.
std::string hex(std::string_view bytes);

// Runs `body` inside the real call frame, as an entry point of the given kind would.
CoreBuffer run_in_frame(CallStatus* status, bool fallible, const std::function<CoreBuffer()>& body);

// Stands in for the assistant runner: adopts the front end's handle as an entry point does,
// hands the object to `script` on a thread of its own and drops it there. Answers the failure
// that ended the thread, if any.
std::optional<std::string> drive_callback(uint64_t handle,
                                          const std::function<void(ai::AiStreamCallback&)>& script);

// An entry point that received a callback handle and ended before adopting it.
void end_call_without_adopting(uint64_t handle);

}  // namespace wren::testing

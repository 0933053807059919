// Stopping the process: for failures no caller can handle (an infallible call that failed, a
// core built from another interface).
#pragma once

#include <string_view>

namespace wrenfold_core::runtime {

// Writes the message to standard error, then aborts.
[[noreturn]] void fatal(std::string_view message) noexcept;

}  // namespace wrenfold_core::runtime

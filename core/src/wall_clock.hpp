// The wall clock as a value, so code that stamps times can be run at a chosen instant in tests.
#pragma once

#include <chrono>
#include <functional>

namespace wren {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

inline std::chrono::system_clock::time_point system_now() { return std::chrono::system_clock::now(); }

}  // namespace wren

/*
 * Prints a last message and ends the process with abort.
 */
#include "runtime/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace wrenfold_core::runtime {

void fatal(std::string_view message) noexcept {
  // The precision bounds the print, since a string_view need not end in NUL.
  std::fprintf(stderr, "wrenfold_core: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace wrenfold_core::runtime

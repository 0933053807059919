// The shared bodies of a callback table's entries: free, clone and the stream entries, which
// report every failure to the core as status 2 with a short text and never unwind into it.
#pragma once

#include <cstdio>
#include <exception>
#include <string>

#include "runtime/binding_error.hpp"
#include "runtime/core_buffer.hpp"
#include "runtime/fatal.hpp"
#include "runtime/handle_map.hpp"

namespace wrenfold_core::runtime {

template <class T>
void freeCallbackHandle(HandleMap<T>& map, const char* interfaceName, uint64_t handle) noexcept {
  std::shared_ptr<T> object;
  try {
    object = map.remove(handle);
  } catch (const BindingInternalError&) {
    // Standard output carries the self-test's result; this goes to standard error.
    std::fprintf(stderr, "%s: missing handle %llu in free\n", interfaceName,
                 static_cast<unsigned long long>(handle));
  }
  // The object's last reference, if this was it, goes here: outside the map's lock.
}

template <class T>
uint64_t cloneCallbackHandle(HandleMap<T>& map, const char* interfaceName, uint64_t handle) noexcept {
  try {
    return map.clone(handle);
  } catch (...) {
    fatal(std::string(interfaceName) + ": missing handle " + std::to_string(handle) + " in clone");
  }
}

inline void reportCallbackFailure(CallStatus* status, std::string_view text) noexcept {
  status->code = 2;
  status->error_buf = bytesToBuffer(text);
}

// Looks the object up, then runs `body` with it outside the lock, holding a reference of its
// own so that a free on another thread does not end the object under it.
template <class T, class Body>
void runCallbackEntry(HandleMap<T>& map, uint64_t handle, CallStatus* status, Body&& body) noexcept {
  try {
    std::shared_ptr<T> object = map.get(handle);
    body(*object);
  } catch (const BindingInternalError& error) {
    reportCallbackFailure(status, error.caseName());
  } catch (const std::exception& error) {
    reportCallbackFailure(status, error.what());
  } catch (...) {
    reportCallbackFailure(status, "unknown failure");
  }
}

}  // namespace wrenfold_core::runtime

/*
 * Clones and frees a proxy's core handle through callCore, where handle 0 stands for no core
 * object: cloning it is fatal, freeing it does nothing.
 */
#include "runtime/proxy.hpp"

#include <string>

#include "runtime/core_call.hpp"

namespace wrenfold_core::runtime {

uint64_t cloneObjectHandle(const char* className, uint64_t handle, CloneEntry clone) {
  if (handle == 0) {
    fatal(std::string(className) + " was made without a core object (NoHandle) and cannot be called");
  }
  // The class name serves as the operation name, so the message of a failed clone tells which
  // proxy class it came from.
  return infallible(className, [&] {
    return callCore([&](CallStatus* status) { return clone(handle, status); });
  });
}

void freeObjectHandle(const char* className, uint64_t handle, FreeEntry free) noexcept {
  if (handle == 0) return;
  infallible(className, [&] { callCore([&](CallStatus* status) { free(handle, status); }); });
}

}  // namespace wrenfold_core::runtime

namespace wrenfold_core::runtime {

void missingObject(const char* operation) {
  fatal(std::string(operation) + " was given an empty object pointer");
}

}  // namespace wrenfold_core::runtime

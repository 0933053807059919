// What every proxy class over a core object shares: the two ways to make one without calling
// the core, and the clone and free of its handle.
#pragma once

#include <cstdint>

#include "wrenfold_core.h"

namespace wrenfold_core {

// Takes over a handle that already holds one reference.
struct UnsafeFromHandle {};
// Makes a proxy without a core object (handle 0); it releases nothing and cannot be called.
struct NoHandle {};

}  // namespace wrenfold_core

namespace wrenfold_core::runtime {

using CloneEntry = uint64_t (*)(uint64_t, CallStatus*);
using FreeEntry = void (*)(uint64_t, CallStatus*);

// A new reference for one call; a proxy without a handle stops the process, naming its class.
uint64_t cloneObjectHandle(const char* className, uint64_t handle, CloneEntry clone);
// Gives the proxy's reference back; nothing for a proxy without a handle.
void freeObjectHandle(const char* className, uint64_t handle, FreeEntry free) noexcept;

}  // namespace wrenfold_core::runtime

namespace wrenfold_core::runtime {

[[noreturn]] void missingObject(const char* operation);

// An object argument the app must pass; an empty pointer stops the process, naming the call.
template <class Pointer>
const Pointer& requireObject(const Pointer& object, const char* operation) {
  if (!object) missingObject(operation);
  return object;
}

}  // namespace wrenfold_core::runtime

// One call into the core: the start-up check, a fresh call status, and the reading of that
// status into a result, a declared error, a BindingInternalError or a stop of the process.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <type_traits>

#include "runtime/binding_error.hpp"
#include "runtime/fatal.hpp"
#include "wrenfold_core.h"

namespace wrenfold_core::runtime {

// One item of the interface as the bindings were built with it.
struct InterfaceCheck {
  const char* item;
  uint16_t (*checksum)();
  uint16_t expected;
};

enum class StartupOutcome { passed, versionMismatch, checksumMismatch };

// The version first, then every checksum in order up to the first mismatch; the callback
// tables are registered only when everything matched.
StartupOutcome runStartupCheck(uint32_t (*contractVersion)(), uint32_t expectedVersion,
                               std::span<const InterfaceCheck> checks, void (*registerTables)());
// Stops the process on a mismatch.
void actOnStartupOutcome(StartupOutcome outcome);

// Defined by the generated bindings: what they were built from.
uint32_t expectedContractVersion();
std::span<const InterfaceCheck> interfaceChecks();
void registerCallbackTables();

// Runs the start-up check once per process and stops the process on a mismatch.
void ensureCoreInitialized();

// Lifts the declared error from an error buffer, which it frees on every path, and throws it.
using ErrorLifter = void (*)(CoreBuffer);

// Reads a status after a call: returns on code 0, throws or stops the process on every other.
// Without a lifter, code 1 is unexpected.
void checkCallStatus(CallStatus& status, ErrorLifter liftError);

template <class Call>
auto callWithStatus(ErrorLifter liftError, Call&& call) {
  ensureCoreInitialized();
  CallStatus status{0, CoreBuffer{0, 0, nullptr}};
  if constexpr (std::is_void_v<decltype(call(&status))>) {
    call(&status);
    checkCallStatus(status, liftError);
  } else {
    auto result = call(&status);
    checkCallStatus(status, liftError);
    return result;
  }
}

// For entry points that declare no error.
template <class Call>
auto callCore(Call&& call) {
  return callWithStatus(nullptr, std::forward<Call>(call));
}

// For entry points that declare one: code 1 throws what the lifter lifts.
template <class Call>
auto callCoreWithError(ErrorLifter liftError, Call&& call) {
  return callWithStatus(liftError, std::forward<Call>(call));
}

// Runs an operation that declares no error: any failure stops the process, naming it.
template <class Body>
auto infallible(const char* operation, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    fatal(std::string(operation) + ": " + error.what());
  } catch (...) {
    fatal(std::string(operation) + ": an unknown failure");
  }
}

}  // namespace wrenfold_core::runtime

/*
 * Puts calls made through callWithStatus behind one start-up check and turns the status each
 * leaves into a return, an exception or a stop of the process. The header's callWithStatus runs
 * ensureCoreInitialized first, then the call, then checkCallStatus. The check's outcome is shared
 * by all threads through function statics, while a status belongs to a single call.
 */
#include "runtime/core_call.hpp"

#include <atomic>
#include <mutex>

#include "runtime/converters.hpp"

namespace wrenfold_core::runtime {

StartupOutcome runStartupCheck(uint32_t (*contractVersion)(), uint32_t expectedVersion,
                               std::span<const InterfaceCheck> checks, void (*registerTables)()) {
  if (contractVersion() != expectedVersion) return StartupOutcome::versionMismatch;
  for (const auto& check : checks) {
    if (check.checksum() != check.expected) return StartupOutcome::checksumMismatch;
  }
  registerTables();
  return StartupOutcome::passed;
}

void actOnStartupOutcome(StartupOutcome outcome) {
  switch (outcome) {
    case StartupOutcome::passed: return;
    case StartupOutcome::versionMismatch:
      fatal("The core follows another calling contract than these bindings: "
            "contract version mismatch: try cleaning and rebuilding your project");
    case StartupOutcome::checksumMismatch:
      fatal("The core was built from another interface than these bindings: "
            "API checksum mismatch: try cleaning and rebuilding your project");
  }
}

void ensureCoreInitialized() {
  // Set only after a passed outcome, so later calls skip call_once.
  static std::atomic<bool> passed{false};
  if (passed.load(std::memory_order_acquire)) return;
  static std::once_flag once;
  // Static, because a thread that did not run the check itself must still act on its outcome.
  static StartupOutcome outcome = StartupOutcome::passed;
  // Nothing run in here may go through callCore, which would enter this same call_once again.
  std::call_once(once, [] {
    outcome = runStartupCheck(&ffi_wrenfold_core_contract_version, expectedContractVersion(),
                              interfaceChecks(), &registerCallbackTables);
  });
  actOnStartupOutcome(outcome);
  passed.store(true, std::memory_order_release);
}

void checkCallStatus(CallStatus& status, ErrorLifter liftError) {
  switch (status.code) {
    case 0: return;
    case 1:
      if (liftError == nullptr) {
        freeBuffer(status.error_buf);
        throw BindingInternalError(BindingInternalError::Case::unexpectedCallError);
      }
      // The lifter takes the buffer over and frees it, so nothing after this line may touch it.
      liftError(status.error_buf);
      // A lifter that returns broke its contract; the error is still undeclared.
      throw BindingInternalError(BindingInternalError::Case::unexpectedCallError);
    case 2: {
      if (status.error_buf.len == 0) {
        freeBuffer(status.error_buf);
        throw BindingInternalError::corePanic("The core panicked without a message");
      }
      // The message is a bare string without a count, and the lift frees the buffer.
      throw BindingInternalError::corePanic(StringConverter::lift(status.error_buf));
    }
    case 3:
      fatal("Cancellation not supported yet");
    default:
      // The buffer of a code the core never sends cannot be trusted: left alone.
      throw BindingInternalError(BindingInternalError::Case::unexpectedCallStatusCode);
  }
}

}  // namespace wrenfold_core::runtime

/*
 * Forwards the core's stream events to functions the front end registered in one table of
 * pointers. An event lowers its argument to a buffer, calls through the table, and then has the
 * returned status checked, so a failed callback becomes an exception on the calling thread.
 * Registration has to come before the first event; releasing a handle without a table only logs.
 */
#include "ffi/callback.hpp"

#include <atomic>

#include "error.hpp"
#include "ffi/buffer.hpp"
#include "ffi/frame.hpp"
#include "json/writer.hpp"
#include "log.hpp"
#include "path_util.hpp"
#include "wrenfold_core_codecs.hpp"

namespace wren::ffi {

namespace {

// The release store and the acquire loads pair up: a thread that sees the pointer also sees the
// table filled in before registration. Only the pointer is kept, so the table must outlive its
// last use.
std::atomic<const AiStreamCallbackVTable*> table_slot{nullptr};

constexpr const char* NO_TABLE = "The foreign callback pointer has not been set";

const AiStreamCallbackVTable& table_or_fail() {
  const auto* table = table_slot.load(std::memory_order_acquire);
  if (table == nullptr) throw UnexpectedFailure(NO_TABLE);
  return *table;
}

// Status 0 returns; any other status unwinds the calling thread.
void check_callback_status(CallStatus& status) {
  if (status.code == 0) return;
  if (status.code == 1) {
    // Held only for its destructor, which frees the payload while the throw unwinds.
    ArgBuffer discarded(status.error_buf);
    throw UnexpectedFailure("Callback interface method returned unexpected error");
  }
  std::string reason;
  {
    ArgBuffer payload(status.error_buf);
    reason = std::string(payload.bytes());
  }
  std::string quoted;
  // The payload is bare bytes that nothing has checked as UTF-8, hence the conversion before
  // quoting.
  json::append_string(quoted, path_util::lossy_utf8(reason));
  throw UnexpectedFailure("Callback interface failure: the front end's callback failed: " +
                          quoted);
}

template <class Call>
void invoke(Call&& call) {
  // Starting as success with an empty buffer means a callee that leaves the status untouched has
  // succeeded.
  CallStatus status{0, EMPTY_BUFFER};
  uint8_t scratch = 0;
  // The table is looked up before the lambda body lowers its argument, so a missing table throws
  // with no buffer allocated.
  call(table_or_fail(), &scratch, &status);
  check_callback_status(status);
}

}  // namespace

const AiStreamCallbackVTable* callback_table() noexcept {
  return table_slot.load(std::memory_order_acquire);
}

ForeignCallbackHandlerAiStreamCallback::~ForeignCallbackHandlerAiStreamCallback() {
  release_foreign_handle(handle_);
}

void ForeignCallbackHandlerAiStreamCallback::on_token(std::string token) {
  invoke([&](const AiStreamCallbackVTable& table, uint8_t* out, CallStatus* status) {
    table.on_token(handle_, lower_string(token), out, status);
  });
}

void ForeignCallbackHandlerAiStreamCallback::on_document_edited(std::string new_text) {
  invoke([&](const AiStreamCallbackVTable& table, uint8_t* out, CallStatus* status) {
    table.on_document_edited(handle_, lower_string(new_text), out, status);
  });
}

void ForeignCallbackHandlerAiStreamCallback::on_complete() {
  invoke([&](const AiStreamCallbackVTable& table, uint8_t* out, CallStatus* status) {
    table.on_complete(handle_, out, status);
  });
}

void ForeignCallbackHandlerAiStreamCallback::on_error(ai::AiStreamError error) {
  invoke([&](const AiStreamCallbackVTable& table, uint8_t* out, CallStatus* status) {
    table.on_error(handle_, lower_value(error, codec::write_AiStreamError), out, status);
  });
}

void release_foreign_handle(uint64_t handle) noexcept {
  const auto* table = table_slot.load(std::memory_order_acquire);
  if (table == nullptr) {
    // Throwing here would end the process: a destructor cannot fail.
    log::logger("ffi")->error("{}; dropping callback handle {}", NO_TABLE, handle);
    return;
  }
  table->free(handle);
}

std::unique_ptr<ai::AiStreamCallback> CallbackArg::adopt() {
  // The new object's destructor now owes the release; the flag stops this one from releasing too.
  adopted_ = true;
  return std::make_unique<ForeignCallbackHandlerAiStreamCallback>(handle_);
}

}  // namespace wren::ffi

extern "C" void wrenfold_core_fn_init_callback_vtable_aistreamcallback(
    const AiStreamCallbackVTable* table) {
  wren::ffi::table_slot.store(table, std::memory_order_release);
}

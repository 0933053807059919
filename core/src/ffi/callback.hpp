// The front end's callback objects: the table it registers once, and the core's object that
// owns one front-end handle and forwards each call through that table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ai/mod.hpp"
#include "wrenfold_core.h"

namespace wren::ffi {

// The registered table, or null before registration.
const AiStreamCallbackVTable* callback_table() noexcept;

// Forwards to the front end; releases its handle exactly once, when it is destroyed. A call
// the front end fails unwinds the calling thread with an UnexpectedFailure.
class ForeignCallbackHandlerAiStreamCallback final : public ai::AiStreamCallback {
 public:
  explicit ForeignCallbackHandlerAiStreamCallback(uint64_t handle) : handle_(handle) {}
  ~ForeignCallbackHandlerAiStreamCallback() override;
  ForeignCallbackHandlerAiStreamCallback(const ForeignCallbackHandlerAiStreamCallback&) = delete;
  ForeignCallbackHandlerAiStreamCallback& operator=(
      const ForeignCallbackHandlerAiStreamCallback&) = delete;

  void on_token(std::string token) override;
  void on_document_edited(std::string new_text) override;
  void on_complete() override;
  void on_error(ai::AiStreamError error) override;

 private:
  uint64_t handle_;
};

// Gives a handle back to the front end; without a table it is logged and dropped.
void release_foreign_handle(uint64_t handle) noexcept;

// A callback argument: adopted only once every other argument has lifted, released through
// the table when the call ends without adopting it.
class CallbackArg {
 public:
  explicit CallbackArg(uint64_t handle) noexcept : handle_(handle) {}
  ~CallbackArg() {
    if (!adopted_) release_foreign_handle(handle_);
  }
  CallbackArg(const CallbackArg&) = delete;
  CallbackArg& operator=(const CallbackArg&) = delete;

  std::unique_ptr<ai::AiStreamCallback> adopt();

 private:
  uint64_t handle_;
  bool adopted_ = false;
};

}  // namespace wren::ffi

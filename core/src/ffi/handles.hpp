// Object handles: a u64 that stands for one counted reference to a core object. The value is
// the address of the object's block, so every reference to one object has the same value, and
// it is never 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "error.hpp"
#include "ffi/frame.hpp"
#include "wrenfold_core.h"

namespace wren::ffi {

struct HandleHeader {
  std::atomic<uint64_t> strong{1};
  const void* type_tag = nullptr;
};

template <class T>
const void* type_tag() {
  static const char tag = 0;
  return &tag;
}

template <class T>
struct HandleBlock {
  HandleHeader header;
  std::shared_ptr<T> object;
};

// The block behind a handle of type T; a null handle or one of another type is refused.
template <class T>
HandleBlock<T>* block_of(uint64_t handle) {
  if (handle == 0) throw UnexpectedFailure("null object handle");
  auto* block = reinterpret_cast<HandleBlock<T>*>(static_cast<uintptr_t>(handle));
  if (block->header.type_tag != type_tag<T>()) {
    throw UnexpectedFailure("object handle of another type");
  }
  return block;
}

template <class T>
void release_reference(HandleBlock<T>* block) {
  if (block->header.strong.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block;
}

// One counted reference, given up when it goes out of scope.
template <class T>
class Ref {
 public:
  explicit Ref(HandleBlock<T>* block) : block_(block) {}
  ~Ref() {
    if (block_ != nullptr) release_reference(block_);
  }
  Ref(Ref&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref& operator=(Ref&&) = delete;

  T& operator*() const { return *block_->object; }
  T* operator->() const { return block_->object.get(); }
  const std::shared_ptr<T>& shared() const { return block_->object; }

 private:
  HandleBlock<T>* block_;
};

// A new object holding one reference, which the caller receives.
template <class T>
uint64_t new_handle(std::shared_ptr<T> object) {
  if (!object) throw UnexpectedFailure("no object to hand out");
  auto* block = new HandleBlock<T>{{}, std::move(object)};
  block->header.type_tag = type_tag<T>();
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block));
}

// Takes over the reference the caller passed for this call.
template <class T>
Ref<T> take_receiver(uint64_t handle) {
  return Ref<T>(block_of<T>(handle));
}

// An object argument: its reference is the core's from the start of the call, so it is given
// up on every path unless the call takes it.
template <class T>
class HandleArg {
 public:
  explicit HandleArg(uint64_t handle) noexcept : handle_(handle) {}
  ~HandleArg() {
    if (handle_ == 0) return;
    try {
      release_reference(block_of<T>(handle_));
    } catch (...) {
      // A handle that names nothing owns nothing.
    }
  }
  HandleArg(const HandleArg&) = delete;
  HandleArg& operator=(const HandleArg&) = delete;

  Ref<T> take() { return Ref<T>(block_of<T>(std::exchange(handle_, 0))); }

 private:
  uint64_t handle_;
};

template <class T>
uint64_t clone_handle(uint64_t handle) noexcept {
  if (handle == 0) return 0;
  reinterpret_cast<HandleHeader*>(static_cast<uintptr_t>(handle))
      ->strong.fetch_add(1, std::memory_order_relaxed);
  return handle;
}

// Gives up one reference inside the barrier; the last one destroys the object.
template <class T>
void free_handle(uint64_t handle, CallStatus* status) noexcept {
  call_frame<void>(status, false, [&] { release_reference(block_of<T>(handle)); });
}

// The strong count behind a handle, for tests.
inline uint64_t handle_strong_count(uint64_t handle) {
  return reinterpret_cast<HandleHeader*>(static_cast<uintptr_t>(handle))->strong.load();
}

}  // namespace wren::ffi

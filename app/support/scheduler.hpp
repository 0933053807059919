// Timers on the main thread behind one interface, so models run on a manual clock in tests.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace wren::app {

using Task = std::function<void()>;
using Millis = std::chrono::milliseconds;

// Cancels its timer when cancelled or destroyed; a fired or empty handle does nothing.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
  TimerHandle(TimerHandle&&) noexcept = default;
  TimerHandle& operator=(TimerHandle&& other) noexcept {
    cancel();
    alive_ = std::move(other.alive_);
    return *this;
  }
  ~TimerHandle() { cancel(); }

  void cancel() {
    if (alive_) *alive_ = false;
    alive_.reset();
  }
  bool pending() const { return alive_ && *alive_; }

 private:
  std::shared_ptr<bool> alive_;
};

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Runs `task` on the main thread once `delay` has passed, unless the handle is cancelled first.
  [[nodiscard]] virtual TimerHandle schedule(Millis delay, Task task) = 0;
  virtual Millis now() const = 0;
};

}  // namespace wren::app

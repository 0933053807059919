// A scheduler whose clock moves only when a test advances it.
#pragma once

#include <cstdint>
#include <vector>

#include "support/scheduler.hpp"

namespace wren::app {

class ManualScheduler : public Scheduler {
 public:
  TimerHandle schedule(Millis delay, Task task) override;
  Millis now() const override { return now_; }

  // Moves the clock forward, running every timer that falls due in time order (ties in the order
  // they were scheduled); timers scheduled meanwhile run too when they fall inside the step.
  void advance(Millis step);
  size_t pendingCount() const;

 private:
  struct Entry {
    Millis due;
    uint64_t order;
    std::shared_ptr<bool> alive;
    Task task;
  };
  Millis now_{0};
  uint64_t nextOrder_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace wren::app

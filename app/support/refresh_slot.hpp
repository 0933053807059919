// One kind of background request of one owner (a search, the backlinks, the tag index): it waits
// `delay` after the last request, runs on a worker, and only the newest request's result is
// applied, so a slow older one that finishes late never replaces a newer one. Main thread only.
#pragma once

#include <memory>
#include <utility>

#include "support/off_main.hpp"
#include "support/scheduler.hpp"
#include "support/worker_queue.hpp"

namespace wren::app {

struct BackgroundServices {
  Scheduler& scheduler;
  WorkerQueue& workers;
  MainQueue& main;
};

class RefreshSlot {
 public:
  RefreshSlot(BackgroundServices services, Millis delay) : services_(services), delay_(delay) {}

  // `owner` holds this slot: a timer or a result that outlives it does nothing.
  template <class Owner, class Work, class Apply>
  void request(const std::shared_ptr<Owner>& owner, Work work, Apply apply) {
    std::weak_ptr<Owner> weak = owner;
    timer_ = services_.scheduler.schedule(delay_, [this, weak, work = std::move(work), apply = std::move(apply)] {
      auto self = weak.lock();
      if (!self) return;
      runLatestOffMain(services_.workers, services_.main, self, latest_, work, apply);
    });
  }
  // A waiting request never runs, and a running one's result is dropped.
  void cancel() {
    timer_.cancel();
    latest_.invalidate();
  }
  bool waiting() const { return timer_.pending(); }

 private:
  BackgroundServices services_;
  Millis delay_;
  TimerHandle timer_;
  LatestRequest latest_;
};

}  // namespace wren::app

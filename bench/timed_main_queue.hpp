// A headless window's main queue for benches: each task it runs is timed as one turn of the main
// loop, so a bench reports the longest main-thread stall.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

#include "support/main_queue.hpp"

namespace wren::bench {

inline double millisecondsOf(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The main queue of a headless window, timing each task it runs as one turn of the main loop.
class TimedMainQueue : public wren::app::MainQueue {
 public:
  void post(wren::app::Task task) override {
    tasks_.post([this, task = std::move(task)] { longestTask = std::max(longestTask, millisecondsOf(task)); });
  }
  // Runs the tasks waiting (and those they post) on this thread.
  void drain() { tasks_.drain(); }
  size_t size() const { return tasks_.size(); }

  double longestTask = 0;  // read and written on the draining thread only

 private:
  wren::app::ManualMainQueue tasks_;
};

}  // namespace wren::bench

// The process's queues in one place: the main queue and the worker pools. Workers post their
// results to the main queue, so they are stopped first; declaring them after it makes that so.
#pragma once

#include <memory>

#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"

namespace wren::app {

class Executors {
 public:
  explicit Executors(std::unique_ptr<MainQueue> main) : main_(std::move(main)) {}
  Executors(const Executors&) = delete;
  Executors& operator=(const Executors&) = delete;

  MainQueue& main() { return *main_; }
  // Work the user waits for (a render, a search they typed, each window's line of document work).
  WorkerQueue& userInitiated() { return userInitiated_; }
  // Work nobody waits for (indexes, sync, reports).
  WorkerQueue& utility() { return utility_; }

 private:
  std::unique_ptr<MainQueue> main_;
  WorkerQueue userInitiated_{2};
  WorkerQueue utility_{1};
};

}  // namespace wren::app

// Work that must run one task at a time and in the order it was asked for (one window's document
// on disk), on the threads of a shared worker pool instead of a thread of its own.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "support/worker_queue.hpp"

namespace wren::app {

class SerialQueue {
 public:
  // `workers` outlives the queue (see Executors).
  explicit SerialQueue(WorkerQueue& workers);
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Runs after every task submitted before it has finished; tasks still queued when the queue
  // goes run all the same, so a save asked for is never dropped with its window.
  void submit(Task task);

 private:
  struct Line {
    std::mutex mutex;
    std::deque<Task> tasks;
    bool running = false;
  };
  // Runs the line's first task on a worker, then hands the next one back to the pool, so a long
  // line never holds a worker from the other users of the pool.
  static void runFirst(WorkerQueue& workers, const std::shared_ptr<Line>& line);

  WorkerQueue& workers_;
  std::shared_ptr<Line> line_ = std::make_shared<Line>();
};

}  // namespace wren::app

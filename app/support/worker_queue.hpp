// Background threads for work that must leave the main thread (rendering, search, history).
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "support/scheduler.hpp"

namespace wren::app {

class WorkerQueue {
 public:
  explicit WorkerQueue(size_t threads = 2);
  // Finishes the task each thread is running; tasks still queued are dropped.
  ~WorkerQueue();
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  void submit(Task task);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace wren::app

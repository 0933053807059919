/*
 * A fixed set of threads sleeps on one condition variable and takes tasks from the front. The
 * mutex guards the deque and the stop flag but is released while a task runs, so tasks can submit
 * more.
 */
#include "support/worker_queue.hpp"

namespace wren::app {

WorkerQueue::WorkerQueue(size_t threads) {
  // Asking for zero threads still starts one, or submitted tasks would never run.
  for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i) threads_.emplace_back([this] { run(); });
}

WorkerQueue::~WorkerQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerQueue::submit(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerQueue::run() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace wren::app

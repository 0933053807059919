/*
 * Keeps at most one runFirst per line in the pool, and each hands over to the next only after its
 * task returns, which gives the order. The closures share ownership of the line, so it outlives
 * the SerialQueue.
 */
#include "support/serial_queue.hpp"

namespace wren::app {

SerialQueue::SerialQueue(WorkerQueue& workers) : workers_(workers) {}

void SerialQueue::submit(Task task) {
  {
    std::lock_guard lock(line_->mutex);
    line_->tasks.push_back(std::move(task));
    if (line_->running) return;
    line_->running = true;
  }
  workers_.submit([&workers = workers_, line = line_] { runFirst(workers, line); });
}

void SerialQueue::runFirst(WorkerQueue& workers, const std::shared_ptr<Line>& line) {
  Task task;
  {
    std::lock_guard lock(line->mutex);
    task = std::move(line->tasks.front());
    line->tasks.pop_front();
  }
  task();
  {
    std::lock_guard lock(line->mutex);
    // Checked and cleared under one lock, so a concurrent submit either has its task seen here or
    // starts a new runFirst.
    if (line->tasks.empty()) {
      line->running = false;
      return;
    }
  }
  workers.submit([&workers, line] { runFirst(workers, line); });
}

}  // namespace wren::app

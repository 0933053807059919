// Hands work to the main thread in the order it was posted; safe to post from any thread.
#pragma once

#include <deque>
#include <mutex>

#include "support/scheduler.hpp"

namespace wren::app {

class MainQueue {
 public:
  virtual ~MainQueue() = default;
  virtual void post(Task task) = 0;
};

// Runs posted tasks on the GLib default main context, strictly first in, first out.
class GlibMainQueue : public MainQueue {
 public:
  GlibMainQueue();
  ~GlibMainQueue() override;
  void post(Task task) override;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// For tests: tasks wait until the test drains the queue on its own thread.
class ManualMainQueue : public MainQueue {
 public:
  void post(Task task) override;
  // Runs queued tasks, including those they post, until none is left; returns how many ran.
  size_t drain();
  size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::deque<Task> tasks_;
};

}  // namespace wren::app

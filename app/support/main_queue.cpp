#include "support/main_queue.hpp"

#include <glib.h>

namespace wren::app {

// One idle source drains the whole queue, so order never depends on how GLib orders sources.
struct GlibMainQueue::Shared {
  std::mutex mutex;
  std::deque<Task> tasks;
  bool scheduled = false;
  bool closed = false;
};

GlibMainQueue::GlibMainQueue() : shared_(std::make_shared<Shared>()) {}

GlibMainQueue::~GlibMainQueue() {
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  shared_->tasks.clear();
}

void GlibMainQueue::post(Task task) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed) return;
    shared_->tasks.push_back(std::move(task));
    if (shared_->scheduled) return;
    shared_->scheduled = true;
  }
  // An idle source always runs later, from the loop, even when posted on the main thread itself
  // (g_main_context_invoke would run it at once, inside the caller).
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto& shared = *static_cast<std::shared_ptr<Shared>*>(data);
        for (;;) {
          Task next;
          {
            std::lock_guard lock(shared->mutex);
            if (shared->tasks.empty()) {
              shared->scheduled = false;
              return G_SOURCE_REMOVE;
            }
            next = std::move(shared->tasks.front());
            shared->tasks.pop_front();
          }
          next();
        }
      },
      new std::shared_ptr<Shared>(shared_), [](gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

void ManualMainQueue::post(Task task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

size_t ManualMainQueue::drain() {
  size_t ran = 0;
  for (;;) {
    Task next;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return ran;
      next = std::move(tasks_.front());
      tasks_.pop_front();
    }
    next();
    ++ran;
  }
}

size_t ManualMainQueue::size() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace wren::app

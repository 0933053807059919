/*
 * Runs each task as a one-shot GLib timeout; a flag shared with the returned TimerHandle decides,
 * when the timeout fires, whether the task still runs.
 */
#include "support/glib_scheduler.hpp"

#include <glib.h>

namespace wren::app {

namespace {

struct Pending {
  std::shared_ptr<bool> alive;
  Task task;
};

gboolean fire(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  // The flag is cleared before the task runs, so the task already finds its own timer spent.
  if (*pending->alive) {
    *pending->alive = false;
    pending->task();
  }
  return G_SOURCE_REMOVE;
}

// GLib calls this when the source is removed, so Pending is freed whether or not its task ran.
void release(gpointer data) { delete static_cast<Pending*>(data); }

}  // namespace

TimerHandle GlibScheduler::schedule(Millis delay, Task task) {
  auto alive = std::make_shared<bool>(true);
  auto* pending = new Pending{alive, std::move(task)};
  // A negative delay is raised to 0, since the unsigned cast would make it a very long one.
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(std::max<int64_t>(delay.count(), 0)), fire,
                     pending, release);
  return TimerHandle(alive);
}

Millis GlibScheduler::now() const { return Millis{g_get_monotonic_time() / 1000}; }

}  // namespace wren::app

/*
 * Entries sit unsorted in a vector, and advance searches for the earliest live one again after
 * every task, so a task may schedule or cancel other timers. Cancelling only clears the shared
 * flag; the entry itself goes at the next sweep.
 */
#include "support/manual_scheduler.hpp"

#include <algorithm>

namespace wren::app {

TimerHandle ManualScheduler::schedule(Millis delay, Task task) {
  auto alive = std::make_shared<bool>(true);
  entries_.push_back({now_ + std::max(delay, Millis{0}), nextOrder_++, alive, std::move(task)});
  return TimerHandle(alive);
}

void ManualScheduler::advance(Millis step) {
  const Millis target = now_ + step;
  for (;;) {
    std::erase_if(entries_, [](const Entry& e) { return !*e.alive; });
    auto next = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == entries_.end() || next->due > target) break;
    // Taken out before its task runs, because that task may call schedule and reallocate the
    // vector.
    Entry entry = std::move(*next);
    entries_.erase(next);
    // The clock shows the due time during the task: a 10 ms timer set by one due at 20 is due at
    // 30.
    now_ = entry.due;
    *entry.alive = false;
    entry.task();
  }
  now_ = target;
}

size_t ManualScheduler::pendingCount() const {
  return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return *e.alive; });
}

}  // namespace wren::app

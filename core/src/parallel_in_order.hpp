// Items taken up in order on a few threads, their results settled in the same order, so a
// search that needs only the first results stops reading as soon as it has them.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "parallel_chunks.hpp"

namespace wren::parallel {

// How many items may be handed out past the last one settled: a stop reads at most these more.
inline constexpr size_t IN_ORDER_AHEAD = 128;
// Items are handed out this many at a time, so threads meet at the lock once per block rather
// than once per item.
inline constexpr size_t IN_ORDER_BLOCK = 16;

// Runs `read(item, thread)` for items 0, 1, 2, ... of `count` on `threads` threads (`thread`
// below that, for per-thread buffers), and `settle(item, result)` on each result in ascending
// item order, one at a time, until it returns false; after that no item is handed out. The
// first exception stops the rest and is rethrown.
template <class Result, class Read, class Settle>
void in_order(size_t count, size_t threads, Read read, Settle settle) {
  std::mutex mutex;
  std::condition_variable room;
  size_t next = 0;
  size_t settled = 0;
  bool stopped = false;
  // Item i waits in slot i % IN_ORDER_AHEAD: it is handed out only once item
  // i - IN_ORDER_AHEAD, the slot's last user, has been settled.
  std::vector<std::optional<Result>> waiting(IN_ORDER_AHEAD);
  auto work = [&](size_t thread) {
    std::vector<Result> block;
    block.reserve(IN_ORDER_BLOCK);
    std::unique_lock lock(mutex);
    while (true) {
      room.wait(lock, [&] { return stopped || next >= count || next < settled + IN_ORDER_AHEAD; });
      if (stopped || next >= count) return;
      const size_t begin = next;
      next = std::min({count, begin + IN_ORDER_BLOCK, settled + IN_ORDER_AHEAD});
      const size_t end = next;
      lock.unlock();
      for (size_t item = begin; item < end; ++item) block.push_back(read(item, thread));
      lock.lock();
      for (size_t item = begin; item < end; ++item) waiting[item % IN_ORDER_AHEAD] = std::move(block[item - begin]);
      block.clear();
      while (!stopped && settled < next && waiting[settled % IN_ORDER_AHEAD]) {
        std::optional<Result>& slot = waiting[settled % IN_ORDER_AHEAD];
        Result ready = std::move(*slot);
        slot.reset();
        if (!settle(settled++, std::move(ready))) stopped = true;
      }
      room.notify_all();
    }
  };
  on_threads(threads, [&](size_t thread) {
    try {
      work(thread);
    } catch (...) {
      {
        std::lock_guard lock(mutex);
        stopped = true;
      }
      room.notify_all();
      throw;
    }
  });
}

}  // namespace wren::parallel

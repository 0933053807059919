// Work over a workspace's notes on a few threads: reading thousands of small files is bound
// by system calls, which overlap across threads.
#pragma once

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace wren::parallel {

// The processors this process may run on: fewer than the machine has when it is pinned to
// some, and more threads than that would only take turns.
inline size_t usable_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<size_t>(CPU_COUNT(&allowed));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// Past this many threads, reading a workspace's small files gains little.
inline constexpr size_t MAX_THREADS = 8;

// How many threads take up `count` items: one per usable processor up to MAX_THREADS, each
// with at least 256 of them.
inline size_t threads_for(size_t count) {
  constexpr size_t kMinItemsPerThread = 256;
  return std::min<size_t>({usable_processors(), MAX_THREADS, std::max<size_t>(1, count / kMinItemsPerThread)});
}

// Runs `work(thread)` for each thread in [0, threads), the first on the calling thread, and
// waits for all of them; the first thread's exception is rethrown.
template <class Work>
void on_threads(size_t threads, Work work) {
  std::vector<std::exception_ptr> errors(threads);
  auto run = [&](size_t thread) {
    try {
      work(thread);
    } catch (...) {
      errors[thread] = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  for (size_t thread = 1; thread < threads; ++thread) {
    try {
      pool.emplace_back(run, thread);
    } catch (const std::system_error&) {
      run(thread);  // no thread to be had: do it here
    }
  }
  run(0);
  for (auto& thread : pool) thread.join();
  for (auto& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

// Runs `work(begin, end, slot)` over [0, count) in contiguous chunks, one per thread. Each
// chunk fills its own slot, so results keep their order and no lock is needed.
template <class Slot, class Work>
std::vector<Slot> in_chunks(size_t count, Work work) {
  const size_t chunks = threads_for(count);
  std::vector<Slot> slots(chunks);
  on_threads(chunks, [&](size_t chunk) { work(count * chunk / chunks, count * (chunk + 1) / chunks, slots[chunk]); });
  return slots;
}

}  // namespace wren::parallel

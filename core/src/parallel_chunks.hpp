// Work over a workspace's notes on a few threads: reading thousands of small files is bound
// by system calls, which overlap across threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace wren::parallel {

// Runs `work(begin, end, slot)` over [0, count) in contiguous chunks, on up to four threads
// for a large count. Each chunk fills its own slot, so results keep their order and no lock
// is needed; the caller waits for all of them, and the first chunk's exception is rethrown.
template <class Slot, class Work>
std::vector<Slot> in_chunks(size_t count, Work work) {
  constexpr size_t kMinItemsPerThread = 256;
  const size_t wanted = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 4,
                                          std::max<size_t>(1, count / kMinItemsPerThread)});
  std::vector<Slot> slots(wanted);
  std::vector<std::exception_ptr> errors(wanted);
  auto run = [&](size_t chunk) {
    try {
      work(count * chunk / wanted, count * (chunk + 1) / wanted, slots[chunk]);
    } catch (...) {
      errors[chunk] = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  for (size_t chunk = 1; chunk < wanted; ++chunk) {
    try {
      pool.emplace_back(run, chunk);
    } catch (const std::system_error&) {
      run(chunk);  // no thread to be had: do it here
    }
  }
  run(0);
  for (auto& thread : pool) thread.join();
  for (auto& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  return slots;
}

}  // namespace wren::parallel

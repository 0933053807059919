// Work that leaves the main thread and comes back with its result: either a newer request wins
// (a result that arrives after a newer request of the same kind was made is dropped), or every
// request is applied, in the order made. A result that arrives after its owner is gone is
// dropped on the main thread instead of applied.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "support/main_queue.hpp"
#include "support/serial_queue.hpp"
#include "support/worker_queue.hpp"

namespace wren::app {

// One kind of request of one owner (a preview render, a search): only its latest is applied.
// Used on the main thread only.
class LatestRequest {
 public:
  uint64_t begin() { return ++generation_; }
  // Results of every request made so far are dropped.
  void invalidate() { ++generation_; }
  bool isCurrent(uint64_t generation) const { return generation == generation_; }

 private:
  uint64_t generation_ = 0;
};

// Runs `work()` on `workers`, then `apply(owner, result)` on `main`. `latest` is a member of the
// owner: it is read on the main thread only once the owner is known to live. `main` outlives the
// workers (see Executors).
template <class Owner, class Work, class Apply>
void runLatestOffMain(WorkerQueue& workers, MainQueue& main, const std::shared_ptr<Owner>& owner,
                      LatestRequest& latest, Work work, Apply apply) {
  const uint64_t generation = latest.begin();
  std::weak_ptr<Owner> weak = owner;
  workers.submit([weak, generation, &main, &latest, work = std::move(work), apply = std::move(apply)]() mutable {
    auto result = work();
    main.post([weak, generation, &latest, result = std::move(result), apply = std::move(apply)]() mutable {
      auto self = weak.lock();
      if (!self || !latest.isCurrent(generation)) return;
      apply(*self, std::move(result));
    });
  });
}

// Runs `work()` on `line` after every task submitted to it before, then `apply(owner, result)` on
// `main`; results are applied in the order the requests were made (the main queue keeps the
// line's order).
template <class Owner, class Work, class Apply>
void runInOrderOffMain(SerialQueue& line, MainQueue& main, const std::shared_ptr<Owner>& owner, Work work,
                       Apply apply) {
  std::weak_ptr<Owner> weak = owner;
  line.submit([weak, &main, work = std::move(work), apply = std::move(apply)]() mutable {
    auto result = work();
    main.post([weak, result = std::move(result), apply = std::move(apply)]() mutable {
      if (auto self = weak.lock()) apply(*self, std::move(result));
    });
  });
}

}  // namespace wren::app

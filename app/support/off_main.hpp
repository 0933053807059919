// Work that leaves the main thread and comes back with its result: either only the current
// request's result is applied (one that arrives after a newer request of the same kind, or after
// the owner dropped its requests, is stale), or every result is applied. A result that arrives
// after its owner is gone is dropped on the main thread instead of applied.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "support/main_queue.hpp"

namespace wren::app {

// One kind of request of one owner (a preview render, a search): only its latest is applied.
// Used on the main thread only.
class LatestRequest {
 public:
  uint64_t begin() { return ++generation_; }
  // Results of every request made so far are dropped.
  void invalidate() { ++generation_; }
  // The generation of a request that joins the current one instead of outdating it.
  uint64_t current() const { return generation_; }
  bool isCurrent(uint64_t generation) const { return generation == generation_; }

 private:
  uint64_t generation_ = 0;
};

// What a stale result does by default: nothing.
struct DropStale {
  template <class Owner>
  void operator()(Owner&) const {}
};

// Whether work already queued still runs once its owner is gone. Work whose effect outlives the
// owner (a save) runs; work only the owner wanted (a submission from a form) is skipped.
enum class IfOwnerGone { runWork, skipWork };

// Posts `apply(owner)` to `main`; dropped there if the owner is gone by then. Safe from any thread.
template <class Owner, class Apply>
void postToOwner(MainQueue& main, std::weak_ptr<Owner> owner, Apply apply) {
  main.post([owner = std::move(owner), apply = std::move(apply)]() mutable {
    if (auto self = owner.lock()) apply(*self);
  });
}

// As postToOwner, but only while `generation` is still `latest`'s current; a stale post calls
// `stale(owner)` instead (to end a busy state the request began). `latest` is a member of the
// owner: it is read on the main thread only once the owner is known to live.
template <class Owner, class Apply, class Stale = DropStale>
void postIfCurrent(MainQueue& main, std::weak_ptr<Owner> owner, LatestRequest& latest, uint64_t generation,
                   Apply apply, Stale stale = {}) {
  postToOwner(main, std::move(owner),
              [&latest, generation, apply = std::move(apply), stale = std::move(stale)](Owner& self) mutable {
                if (latest.isCurrent(generation)) {
                  apply(self);
                } else {
                  stale(self);
                }
              });
}

// Runs `work()` on `queue` (a WorkerQueue or a SerialQueue), then `apply(owner, result)` on
// `main` for every result: in the order the queue finishes them, which on a SerialQueue is the
// order the requests were made (the main queue keeps it). `main` outlives the queue (see
// Executors).
template <class Queue, class Owner, class Work, class Apply>
void runEveryOffMain(Queue& queue, MainQueue& main, const std::shared_ptr<Owner>& owner, Work work, Apply apply,
                     IfOwnerGone ifGone = IfOwnerGone::runWork) {
  std::weak_ptr<Owner> weak = owner;
  queue.submit([weak, ifGone, &main, work = std::move(work), apply = std::move(apply)]() mutable {
    if (ifGone == IfOwnerGone::skipWork && weak.expired()) return;
    postToOwner(main, weak, [result = work(), apply = std::move(apply)](Owner& self) mutable {
      apply(self, std::move(result));
    });
  });
}

// Runs `work()` on `queue`, then `apply(owner, result)` on `main` if request `generation` of
// `latest` is still current by then, else `stale(owner)`.
template <class Queue, class Owner, class Work, class Apply, class Stale = DropStale>
void runOffMainIfCurrent(Queue& queue, MainQueue& main, const std::shared_ptr<Owner>& owner, LatestRequest& latest,
                         uint64_t generation, Work work, Apply apply, Stale stale = {}) {
  std::weak_ptr<Owner> weak = owner;
  queue.submit([weak, generation, &main, &latest, work = std::move(work), apply = std::move(apply),
                stale = std::move(stale)]() mutable {
    postIfCurrent(
        main, weak, latest, generation,
        [result = work(), apply = std::move(apply)](Owner& self) mutable { apply(self, std::move(result)); },
        std::move(stale));
  });
}

// Begins a new request of `latest`, so every older one's result is dropped, and runs it as
// runOffMainIfCurrent does.
template <class Queue, class Owner, class Work, class Apply, class Stale = DropStale>
void runLatestOffMain(Queue& queue, MainQueue& main, const std::shared_ptr<Owner>& owner, LatestRequest& latest,
                      Work work, Apply apply, Stale stale = {}) {
  const uint64_t generation = latest.begin();
  runOffMainIfCurrent(queue, main, owner, latest, generation, std::move(work), std::move(apply), std::move(stale));
}

}  // namespace wren::app

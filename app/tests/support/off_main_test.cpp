#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "support/main_queue.hpp"
#include "support/off_main.hpp"
#include "support/scheduler.hpp"

namespace wren::app {
namespace {

// A worker queue the test runs by hand, so it decides when each piece of work finishes.
class HandQueue {
 public:
  void submit(Task task) { tasks_.push_back(std::move(task)); }
  void runFirst() {
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    task();
  }
  void runLast() {
    Task task = std::move(tasks_.back());
    tasks_.pop_back();
    task();
  }
  size_t size() const { return tasks_.size(); }

 private:
  std::deque<Task> tasks_;
};

struct Owner {
  LatestRequest latest;
  std::vector<std::string> applied;
  int stale = 0;
  bool busy = false;
};

auto applyInto() {
  return [](Owner& self, std::string result) {
    self.applied.push_back(std::move(result));
    self.busy = false;
  };
}
auto countStale() {
  return [](Owner& self) {
    ++self.stale;
    self.busy = false;
  };
}

// A result that comes back after a newer request is not applied, but its stale callback still
// ends the busy state it began; the newer one, coming back first or last, is applied.
TEST(RunLatestOffMain, AStaleResultCallsItsCallbackAndOnlyTheLatestIsApplied) {
  for (const bool newerFinishesFirst : {false, true}) {
    SCOPED_TRACE(newerFinishesFirst ? "newer finishes first" : "older finishes first");
    HandQueue workers;
    ManualMainQueue main;
    auto owner = std::make_shared<Owner>();
    owner->busy = true;
    runLatestOffMain(workers, main, owner, owner->latest, [] { return std::string("older"); }, applyInto(),
                     countStale());
    runLatestOffMain(workers, main, owner, owner->latest, [] { return std::string("newer"); }, applyInto(),
                     countStale());
    if (newerFinishesFirst) {
      workers.runLast();
      workers.runFirst();
    } else {
      workers.runFirst();
      workers.runFirst();
    }
    EXPECT_EQ(main.drain(), 2u);
    EXPECT_EQ(owner->applied, std::vector<std::string>{"newer"});
    EXPECT_EQ(owner->stale, 1);
  }
}

// Dropping the owner's requests (a workspace change) makes the one under way stale, and a
// request that joins the current generation is applied as long as nothing outdates it.
TEST(RunOffMainIfCurrent, InvalidatingMakesTheRequestUnderWayStale) {
  HandQueue workers;
  ManualMainQueue main;
  auto owner = std::make_shared<Owner>();
  owner->busy = true;
  runOffMainIfCurrent(workers, main, owner, owner->latest, owner->latest.current(),
                      [] { return std::string("old workspace"); }, applyInto(), countStale());
  owner->latest.invalidate();
  workers.runFirst();
  main.drain();
  EXPECT_TRUE(owner->applied.empty());
  EXPECT_EQ(owner->stale, 1);
  EXPECT_FALSE(owner->busy);

  runOffMainIfCurrent(workers, main, owner, owner->latest, owner->latest.current(),
                      [] { return std::string("new workspace"); }, applyInto(), countStale());
  workers.runFirst();
  main.drain();
  EXPECT_EQ(owner->applied, std::vector<std::string>{"new workspace"});
  EXPECT_EQ(owner->stale, 1);
}

// Every result is applied, in the order the work finished.
TEST(RunEveryOffMain, AppliesEveryResultInTheOrderTheWorkFinished) {
  HandQueue workers;
  ManualMainQueue main;
  auto owner = std::make_shared<Owner>();
  for (const char* name : {"a", "b", "c"}) {
    runEveryOffMain(workers, main, owner, [name] { return std::string(name); }, applyInto());
  }
  workers.runFirst();
  workers.runLast();
  workers.runFirst();
  main.drain();
  EXPECT_EQ(owner->applied, (std::vector<std::string>{"a", "c", "b"}));
}

// A result whose owner has gone is dropped, by every form, with no stale callback either; work
// already queued runs all the same unless it asked to be skipped.
TEST(OffMain, AnOwnerGoneDropsTheResult) {
  HandQueue workers;
  ManualMainQueue main;
  auto owner = std::make_shared<Owner>();
  int ran = 0, applied = 0, staleCalls = 0;
  auto work = [&ran] {
    ++ran;
    return std::string("result");
  };
  auto apply = [&applied](Owner&, const std::string&) { ++applied; };
  auto stale = [&staleCalls](Owner&) { ++staleCalls; };
  runLatestOffMain(workers, main, owner, owner->latest, work, apply, stale);
  runLatestOffMain(workers, main, owner, owner->latest, work, apply, stale);  // the first is stale now
  runEveryOffMain(workers, main, owner, work, apply);
  runEveryOffMain(workers, main, owner, work, apply, IfOwnerGone::skipWork);
  std::weak_ptr<Owner> gone = owner;
  owner.reset();
  while (workers.size() > 0) workers.runFirst();
  EXPECT_EQ(ran, 3) << "only the work that asked to be skipped is";
  EXPECT_EQ(main.drain(), 3u);
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(staleCalls, 0);
}

}  // namespace
}  // namespace wren::app

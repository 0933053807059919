/*
 * Checks the order and timing that the timers, main queues and worker queues promise to the code
 * built on them. The manual clock and manual main queue move only when a test calls advance or
 * drain, so their results are exact. The worker tests run real threads, which pass results to a
 * manual main queue that the test thread drains. The GLib tests turn the default main context by
 * hand, with a cap on turns or time so that a callback that never comes fails the test instead of
 * hanging it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/main_queue.hpp"
#include "support/manual_scheduler.hpp"
#include "support/off_main.hpp"
#include "support/serial_queue.hpp"
#include "support/worker_queue.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;

// Timers due at the same moment run in the order they were scheduled. The last step goes from 150
// to 250 ms, yet the late timer reads 200: during a callback the clock shows that timer's due
// time, not the end of the step.
TEST(ManualScheduler, RunsTimersInDueOrderAndOnlyWithinTheStep) {
  ManualScheduler clock;
  std::vector<std::string> ran;
  auto late = clock.schedule(200ms, [&] { ran.push_back("late@" + std::to_string(clock.now().count())); });
  auto early = clock.schedule(150ms, [&] { ran.push_back("early@" + std::to_string(clock.now().count())); });
  auto tie = clock.schedule(150ms, [&] { ran.push_back("tie"); });
  clock.advance(149ms);
  EXPECT_TRUE(ran.empty());
  clock.advance(1ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"early@150", "tie"}));
  clock.advance(100ms);
  EXPECT_EQ(ran.back(), "late@200");
  EXPECT_EQ(clock.pendingCount(), 0u);
}

// A handle owns its timer: leaving the inner block cancels the second one just as cancel() does
// the first.
TEST(ManualScheduler, CancelledOrDroppedHandlesNeverFire) {
  ManualScheduler clock;
  int fired = 0;
  auto kept = clock.schedule(10ms, [&] { ++fired; });
  kept.cancel();
  { auto dropped = clock.schedule(10ms, [&] { ++fired; }); }
  clock.advance(1s);
  EXPECT_EQ(fired, 0);
}

TEST(ManualScheduler, TimersScheduledByATimerRunInsideTheSameStep) {
  ManualScheduler clock;
  std::vector<long> at;
  // Declared outside the callback, since a handle local to it would cancel the new timer on
  // return.
  TimerHandle second;
  auto first = clock.schedule(10ms, [&] {
    at.push_back(clock.now().count());
    second = clock.schedule(10ms, [&] { at.push_back(clock.now().count()); });
  });
  // The first timer fires at 10 and sets the second for 10 + 10 = 20, still within 25; the clock
  // then ends at 25, not at the last timer.
  clock.advance(25ms);
  EXPECT_EQ(at, (std::vector<long>{10, 20}));
  EXPECT_EQ(clock.now(), 25ms);
}

TEST(ManualMainQueue, DrainsInPostOrderIncludingTasksPostedWhileDraining) {
  ManualMainQueue queue;
  std::vector<int> order;
  queue.post([&] {
    order.push_back(1);
    queue.post([&] { order.push_back(3); });
  });
  queue.post([&] { order.push_back(2); });
  // The count includes the task posted during the drain, which queues behind the one already
  // waiting.
  EXPECT_EQ(queue.drain(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(WorkerQueue, RunsOffTheCallingThreadAndHandsResultsBackInOrder) {
  ManualMainQueue main;
  std::vector<int> results;
  const auto caller = std::this_thread::get_id();
  std::atomic<int> offThread{0};
  std::promise<void> allDone;
  std::atomic<int> remaining{20};
  {
    WorkerQueue workers(1);
    for (int i = 0; i < 20; ++i) {
      workers.submit([&, i] {
        if (std::this_thread::get_id() != caller) ++offThread;
        // Posted before the countdown below, so once it reaches zero all 20 results are in the
        // main queue. The results vector needs no lock, as it is touched only in drain on the test
        // thread.
        main.post([&, i] { results.push_back(i); });
        if (--remaining == 0) allDone.set_value();
      });
    }
    allDone.get_future().wait();
  }
  main.drain();
  EXPECT_EQ(offThread.load(), 20);
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[i] = i;
  EXPECT_EQ(results, expected);
}

// On a pool of several threads, a line's tasks still run one at a time and in order, off the
// caller's thread, and their results reach the main queue in that order; a result whose owner
// is gone is dropped.
TEST(SerialQueue, RunsOneTaskAtATimeInOrderOnThePoolsThreads) {
  ManualMainQueue main;
  WorkerQueue workers(4);
  SerialQueue line(workers);
  const auto caller = std::this_thread::get_id();
  std::atomic<int> running{0}, overlaps{0}, onCaller{0};
  std::vector<int> ranInOrder;  // written by one task at a time only
  struct Owner {
    std::vector<int> applied;
  };
  auto owner = std::make_shared<Owner>();
  constexpr int kTasks = 40;
  for (int i = 0; i < kTasks; ++i) {
    runEveryOffMain(line, main, owner, [&, i] {
      if (++running > 1) ++overlaps;
      if (std::this_thread::get_id() == caller) ++onCaller;
      // Holds each task open long enough for another pool thread to overlap it if the line allowed
      // that.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      ranInOrder.push_back(i);
      --running;
      return i;
    }, [](Owner& self, int i) { self.applied.push_back(i); });
  }
  std::vector<int> expected(kTasks);
  for (int i = 0; i < kTasks; ++i) expected[i] = i;
  // Gives up after 10000 waits of 1 ms, leaving the comparison below to report what is missing.
  // Results are applied inside drain, so reading their count here does not race with the workers.
  for (int i = 0; i < 10000 && owner->applied.size() < expected.size(); ++i) {
    std::this_thread::sleep_for(1ms);
    main.drain();
  }
  EXPECT_EQ(owner->applied, expected);
  EXPECT_EQ(ranInOrder, expected);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(onCaller.load(), 0);

  std::promise<void> ran;
  runEveryOffMain(line, main, owner, [&] {
    ran.set_value();
    return 1;
  }, [](Owner& self, int i) { self.applied.push_back(i); });
  // The work has started, so the owner is dropped with its result still to be applied; nothing
  // drains the main queue before the reset.
  ran.get_future().wait();
  std::weak_ptr<Owner> gone = owner;
  owner.reset();
  for (int i = 0; i < 10000 && main.size() == 0; ++i) std::this_thread::sleep_for(1ms);
  // The posted task still counts as run, though it finds no owner to apply to.
  EXPECT_EQ(main.drain(), 1u);
  EXPECT_TRUE(gone.expired());
}

}  // namespace
}  // namespace wren::app

#include <glib.h>

namespace wren::app {
namespace {

// Turns the loop without blocking and returns silently at the cap, so callers must check the
// outcome themselves.
void iterateUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 10000 && !done(); ++i) g_main_context_iteration(nullptr, FALSE);
}

TEST(GlibMainQueue, RunsLaterInPostOrderFromAnyThread) {
  GlibMainQueue queue;
  std::vector<int> order;
  queue.post([&] {
    order.push_back(1);
    queue.post([&] { order.push_back(4); });
  });
  EXPECT_TRUE(order.empty()) << "never inside the caller, even on the main thread";
  queue.post([&] { order.push_back(2); });
  // Joined before the loop first turns, so 3 is queued before the first task runs and posts 4.
  std::thread([&] { queue.post([&] { order.push_back(3); }); }).join();
  iterateUntil([&] { return order.size() == 4; });
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace wren::app

#include "support/glib_scheduler.hpp"

namespace wren::app {
namespace {

TEST(GlibScheduler, FiresAfterItsDelayUnlessCancelled) {
  GlibScheduler scheduler;
  bool fired = false, cancelled = false;
  const auto start = scheduler.now();
  auto kept = scheduler.schedule(std::chrono::milliseconds(30), [&] { fired = true; });
  // Due before the kept timer, so if cancelling failed it would have fired by the time the wait
  // ends.
  auto dropped = scheduler.schedule(std::chrono::milliseconds(10), [&] { cancelled = true; });
  dropped.cancel();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!fired && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  EXPECT_TRUE(fired);
  EXPECT_FALSE(cancelled);
  // Allows one millisecond less than the 30 asked for.
  EXPECT_GE((scheduler.now() - start).count(), 29);
  EXPECT_FALSE(kept.pending());
}

}  // namespace
}  // namespace wren::app

/*
 * Checks two locks that own a value and hand out a guard with pointer-like access to it. One
 * refuses to lock again once an exception has unwound past a live guard; the other carries on with
 * the value as it stands.
 */
#include "locks.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace wren {
namespace {

TEST(PoisoningLock, AFailureWhileHeldPoisonsEveryLaterLock) {
  PoisoningLock<int> lock(1);
  try {
    // The guard is destroyed while the exception unwinds, and that is what poisons the lock.
    auto held = lock.lock();
    *held = 2;
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(lock.is_poisoned());
  EXPECT_THROW(lock.lock(), UnexpectedFailure);
  EXPECT_THROW(lock.lock(), UnexpectedFailure);
}

TEST(PoisoningLock, ACaughtFailureBeforeLockingDoesNotPoison) {
  PoisoningLock<int> lock(1);
  try {
    throw std::runtime_error("outside");
  } catch (...) {
    // Taking the lock inside a handler, with no failure escaping, leaves it usable.
    auto held = lock.lock();
    *held = 3;
  }
  EXPECT_FALSE(lock.is_poisoned());
  EXPECT_EQ(*lock.lock(), 3);
}

TEST(RecoveringLock, CarriesOnAfterAFailure) {
  RecoveringLock<std::vector<int>> lock;
  try {
    auto held = lock.lock();
    held->push_back(1);
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(lock.lock()->size(), 1u);
}

TEST(PoisoningLock, SerialisesThreads) {
  PoisoningLock<int> lock(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      // The temporary guard lives until the whole increment is done, so no update is lost: 8
      // threads times 1000 gives 8000.
      for (int i = 0; i < 1000; ++i) ++*lock.lock();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(*lock.lock(), 8000);
}

}  // namespace
}  // namespace wren

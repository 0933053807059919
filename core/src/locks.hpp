// The two lock kinds the core uses. A poisoning lock remembers a failure thrown while it was held
// and fails every later lock as an unexpected failure; a recovering lock carries on.
#pragma once

#include <exception>
#include <mutex>
#include <utility>

#include "error.hpp"

namespace wren {

template <class T>
class PoisoningLock {
 public:
  class Guard {
   public:
    explicit Guard(PoisoningLock& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {
      if (owner_->poisoned_) {
        lock_.unlock();
        throw UnexpectedFailure("lock poisoned by an earlier failure");
      }
    }
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) {
        owner_->poisoned_ = true;
      }
    }
    Guard(Guard&&) = default;
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    PoisoningLock* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  PoisoningLock() = default;
  explicit PoisoningLock(T value) : value_(std::move(value)) {}

  Guard lock() { return Guard(*this); }
  bool is_poisoned() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return poisoned_;
  }

 private:
  mutable std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

template <class T>
class RecoveringLock {
 public:
  class Guard {
   public:
    explicit Guard(RecoveringLock& owner) : owner_(&owner), lock_(owner.mutex_) {}
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    RecoveringLock* owner_;
    std::unique_lock<std::mutex> lock_;
  };

  RecoveringLock() = default;
  explicit RecoveringLock(T value) : value_(std::move(value)) {}

  Guard lock() { return Guard(*this); }

 private:
  std::mutex mutex_;
  T value_{};
};

// A lock that guards no value of its own, only a sequence of steps.
struct Unit {};

}  // namespace wren

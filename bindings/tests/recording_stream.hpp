// An AiStreamCallback of the app's side that writes down every call and the thread it came on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wrenfold_core::testing {

// Turns callbacks into a list of texts that a test can read or wait on from another thread. The
// overrides pass their entry to add, which stores it with the calling thread's id under the mutex
// and wakes the waiters. Completion and error both count as the end of the stream. The readers
// return copies, and entry i of one list belongs to entry i of the other.
class RecordingStream : public AiStreamCallback {
 public:
  // Entries read "token:<text>", "edited:<text>", "complete", "error:<message>".
  void onToken(std::string token) override { add("token:" + token, false); }
  void onDocumentEdited(std::string content) override { add("edited:" + content, false); }
  void onComplete() override { add("complete", true); }
  void onError(AiStreamError error) override { add("error:" + error.message, true); }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  bool waitForEnd(std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    std::unique_lock lock(mutex_);
    // Returns false if the limit passes first. The predicate is tested before sleeping, so an end
    // that came earlier is not missed.
    return changed_.wait_for(lock, limit, [&] { return ended_; });
  }
  bool waitForCalls(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    std::unique_lock lock(mutex_);
    // Calls beyond the count also satisfy the wait.
    return changed_.wait_for(lock, limit, [&] { return calls_.size() >= count; });
  }

 private:
  void add(std::string entry, bool ends) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(entry));
    threads_.push_back(std::this_thread::get_id());
    // Once set, the flag stays set, even if a token arrives after the end.
    ended_ = ended_ || ends;
    changed_.notify_all();
  }

  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> calls_;
  std::vector<std::thread::id> threads_;
  bool ended_ = false;
};

// Throws from every call, as a faulty app object might.
class ThrowingStream : public AiStreamCallback {
 public:
  void onToken(std::string) override { throw std::runtime_error("the app failed"); }
  void onDocumentEdited(std::string) override { throw std::runtime_error("the app failed"); }
  void onComplete() override { throw std::runtime_error("the app failed"); }
  void onError(AiStreamError) override { throw std::runtime_error("the app failed"); }
};

}  // namespace wrenfold_core::testing

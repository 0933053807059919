// An AiStreamCallback that writes down every call, for tests that check what a stream said.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ai/mod.hpp"

namespace wren::testing {

class RecordingCallback : public ai::AiStreamCallback {
 public:
  // Entries read "token:<text>", "complete", "error:<kind number>:<message>", "edited:<text>".
  void on_token(std::string token) override { add("token:" + token, false); }
  void on_document_edited(std::string text) override { add("edited:" + text, false); }
  void on_complete() override { add("complete", true); }
  void on_error(ai::AiStreamError error) override {
    add("error:" + std::to_string(static_cast<int>(error.kind)) + ":" + error.message, true);
  }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  // Waits until on_complete or on_error arrived; false when `limit` passed first.
  bool wait_for_end(std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return ended_; });
  }
  // Waits until at least `count` calls arrived.
  bool wait_for_calls(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return calls_.size() >= count; });
  }

 private:
  void add(std::string entry, bool ends) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(entry));
    threads_.push_back(std::this_thread::get_id());
    ended_ = ended_ || ends;
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> calls_;
  std::vector<std::thread::id> threads_;
  bool ended_ = false;
};

}  // namespace wren::testing

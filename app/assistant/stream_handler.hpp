// The core's stream callback for one request: keeps the reply so far and passes every event on
// to its creator's closures, on the request's own thread. It decides nothing itself; the
// closures must not touch published state there (the assistant model posts to the main queue).
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class StreamHandler final : public wrenfold_core::AiStreamCallback {
 public:
  struct Closures {
    std::function<void(const std::string& token)> onToken;
    std::function<void(const std::string& content)> onDocumentEdited;
    std::function<void(const std::string& reply)> onComplete;
    std::function<void(const wrenfold_core::AiStreamError& error)> onError;
  };

  explicit StreamHandler(Closures closures) : closures_(std::move(closures)) {}

  void onToken(std::string token) override;
  void onDocumentEdited(std::string newContent) override;
  void onComplete() override;
  void onError(wrenfold_core::AiStreamError error) override;

 private:
  Closures closures_;
  std::mutex lock_;  // held only while the text is read or extended, never while a closure runs
  std::string accumulatedText_;
};

}  // namespace wren::app

// A chat provider on loopback for the assistant's tests: each request gets the next scripted
// answer as an event stream of tokens; once the script is used up, it streams "more" every
// 20 ms until the client leaves. Every request's body and Authorization header are kept.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.hpp"

namespace wren::app::testing {

class ScriptedProvider {
 public:
  struct Received {
    std::string body;
    std::string authorization;
  };

  explicit ScriptedProvider(std::vector<std::vector<std::string>> answers,
                            std::chrono::milliseconds pause = std::chrono::milliseconds(2))
      : answers_(std::move(answers)), pause_(pause) {
    server_.server().Post("/v1/chat/completions", [this](const httplib::Request& request, httplib::Response& response) {
      std::vector<std::string> answer;
      bool endless = false;
      {
        std::lock_guard held(mutex_);
        received_.push_back({request.body, request.get_header_value("Authorization")});
        endless = next_ >= answers_.size();
        if (!endless) answer = answers_[next_++];
      }
      response.set_chunked_content_provider("text/event-stream", [this, answer, endless](size_t, httplib::DataSink& sink) {
        for (size_t i = 0; endless ? i < 3000 : i < answer.size(); ++i) {
          const std::string event = "data: " + delta(endless ? "more" : answer[i]) + "\n\n";
          if (!sink.write(event.data(), event.size())) {
            clientLeft_ = true;
            return false;
          }
          std::this_thread::sleep_for(endless ? std::chrono::milliseconds(20) : pause_);
        }
        const std::string done = "data: [DONE]\n\n";
        sink.write(done.data(), done.size());
        sink.done();
        return true;
      });
    });
    server_.start();
  }

  std::string url() const { return server_.url("/v1/chat/completions"); }
  std::vector<Received> received() const {
    std::lock_guard held(mutex_);
    return received_;
  }
  // Waits up to five seconds for a client to close its connection.
  bool waitForClientToLeave() const {
    for (int i = 0; i < 250 && !clientLeft_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return clientLeft_;
  }

 private:
  static std::string delta(const std::string& token) {
    return nlohmann::json{{"choices", {{{"delta", {{"content", token}}}}}}}.dump();
  }

  std::vector<std::vector<std::string>> answers_;
  std::chrono::milliseconds pause_;
  mutable std::mutex mutex_;
  size_t next_ = 0;
  std::vector<Received> received_;
  std::atomic<bool> clientLeft_{false};
  wren::testing::LoopbackServer server_;
};

}  // namespace wren::app::testing

// A chat provider on loopback for the assistant's tests: each request gets the next scripted
// answer, an event stream of tokens (ended by the end marker, or cut short, or going silent) or a
// refusal with a status and a body; once the script is used up, it streams "more" every 20 ms
// until the client leaves. Every request's body and headers are kept.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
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
    std::string headers;  // every header, one "name: value" a line
  };
  struct Answer {
    std::vector<std::string> tokens;
    int status = 200;
    std::string body;         // what a refusal (a status other than 200) says
    bool endMarker = true;    // false: the stream ends cleanly without it
    std::chrono::milliseconds silence{0};  // after the tokens, before the end
    // The stream stops before this token until release(): a test acts while a reply is half done.
    size_t heldBefore = SIZE_MAX;

    static Answer stream(std::vector<std::string> tokens) {
      Answer answer;
      answer.tokens = std::move(tokens);
      return answer;
    }
    static Answer refusal(int status, std::string body) {
      Answer answer;
      answer.status = status;
      answer.body = std::move(body);
      return answer;
    }
    static Answer cutShort(std::vector<std::string> tokens) {
      Answer answer = stream(std::move(tokens));
      answer.endMarker = false;
      return answer;
    }
    static Answer goingSilent(std::vector<std::string> tokens, std::chrono::milliseconds silence) {
      Answer answer = stream(std::move(tokens));
      answer.silence = silence;
      return answer;
    }
  };

  explicit ScriptedProvider(const std::vector<std::vector<std::string>>& answers,
                            std::chrono::milliseconds pause = std::chrono::milliseconds(2))
      : ScriptedProvider(streams(answers), pause) {}

  explicit ScriptedProvider(std::vector<Answer> answers, std::chrono::milliseconds pause = std::chrono::milliseconds(2))
      : answers_(std::move(answers)), pause_(pause) {
    server_.server().Post("/v1/chat/completions", [this](const httplib::Request& request, httplib::Response& response) {
      Answer answer;
      bool endless = false;
      {
        std::lock_guard held(mutex_);
        std::string headers;
        for (const auto& [name, value] : request.headers) headers += name + ": " + value + "\n";
        received_.push_back({request.body, request.get_header_value("Authorization"), headers});
        endless = next_ >= answers_.size();
        if (!endless) answer = answers_[next_++];
      }
      if (answer.status != 200) {
        response.status = answer.status;
        response.set_content(answer.body, "application/json");
        return;
      }
      response.set_chunked_content_provider("text/event-stream", [this, answer, endless](size_t, httplib::DataSink& sink) {
        for (size_t i = 0; endless ? i < 3000 : i < answer.tokens.size(); ++i) {
          if (i == answer.heldBefore && !waitForRelease(sink)) return false;
          const std::string event = "data: " + delta(endless ? "more" : answer.tokens[i]) + "\n\n";
          if (!sink.write(event.data(), event.size())) {
            clientLeft_ = true;
            return false;
          }
          std::this_thread::sleep_for(endless ? std::chrono::milliseconds(20) : pause_);
        }
        if (!waitOut(answer.silence, sink)) return false;
        if (answer.endMarker) {
          const std::string done = "data: [DONE]\n\n";
          sink.write(done.data(), done.size());
        }
        sink.done();
        return true;
      });
    });
    server_.start();
  }

  std::string url() const { return server_.url("/v1/chat/completions"); }
  // Lets a held stream go on.
  void release() { released_ = true; }
  std::vector<Received> received() const {
    std::lock_guard held(mutex_);
    return received_;
  }
  // Whether a client closed its connection mid-stream.
  bool clientLeft() const { return clientLeft_; }

 private:
  static std::vector<Answer> streams(const std::vector<std::vector<std::string>>& tokens) {
    std::vector<Answer> answers;
    for (const auto& each : tokens) answers.push_back(Answer::stream(each));
    return answers;
  }
  // Silence but for comment lines, which no client counts as progress; cut short when the
  // client leaves (false then).
  bool waitOut(std::chrono::milliseconds silence, httplib::DataSink& sink) {
    const auto until = std::chrono::steady_clock::now() + silence;
    while (std::chrono::steady_clock::now() < until) {
      if (!sink.write(":\n", 2)) {
        clientLeft_ = true;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
  }
  // Comment lines until release() or a minute has passed; false when the client left.
  bool waitForRelease(httplib::DataSink& sink) {
    for (int i = 0; i < 1200 && !released_; ++i) {
      if (!sink.write(":\n", 2)) {
        clientLeft_ = true;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  static std::string delta(const std::string& token) {
    return nlohmann::json{{"choices", {{{"delta", {{"content", token}}}}}}}.dump();
  }

  std::vector<Answer> answers_;
  std::chrono::milliseconds pause_;
  mutable std::mutex mutex_;
  size_t next_ = 0;
  std::vector<Received> received_;
  std::atomic<bool> clientLeft_{false};
  std::atomic<bool> released_{false};
  wren::testing::LoopbackServer server_;
};

}  // namespace wren::app::testing

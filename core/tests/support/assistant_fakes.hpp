// Fakes for the session's assistant requests: a history that answers a fixed diff, and a
// spawner that keeps what it was asked to start instead of starting it.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "services.hpp"

namespace wren::testing {

// Only the diff request is recorded and can be made to fail; the other methods give fixed answers
// and touch no repository.
class SummaryHistory : public services::HistoryService {
 public:
  git_service::DiffSummaryInput input;
  std::optional<std::string> failure;  // thrown as a Generic error when set
  std::vector<std::vector<std::string>> asked;

  // Each save gets the same forty-digit id, so a test cannot tell two saves apart by it.
  std::string commit_file(const std::string&, const std::string&, const crypto::MasterKey*, const std::string&) override {
    return "0000000000000000000000000000000000000000";
  }
  std::optional<std::string> key_id_for_file(const std::string&) override { return std::nullopt; }
  std::optional<std::string> encryption_key_id(const std::string&) override { return std::nullopt; }
  git_service::DiffSummaryInput diff_summary_input(const std::string& root, const std::string& from,
                                                   const std::optional<std::string>& to) override {
    // Recorded before the throw, so a request that fails still shows up in the list.
    asked.push_back({root, from, to.value_or("<none>")});
    if (failure) throw WrenError::generic(*failure);
    return input;
  }
};

// No thread is started and the callback is never called from here. A test takes the callback from
// the recorded entry and plays the stream itself, at the moment it chooses.
class RecordingSpawner : public services::AiRequestSpawner {
 public:
  // Holds a share of the callback, which therefore lives at least as long as the entry. The
  // initializers below fill the members by position, so a new member or a swap of the two strings
  // must be followed in both methods.
  struct Started {
    bool summary;
    std::string endpoint, model;
    std::vector<chat_history::ChatMessage> messages;
    std::optional<std::string> api_key;
    std::shared_ptr<ai::AiStreamCallback> callback;
    ai::StreamCancellation cancellation;
  };
  // Both kinds of request in the order they were asked for. A further request may move the
  // entries, so a reference into the list should not be kept across one.
  std::vector<Started> started;

  void spawn_assistant_stream_thread(std::string endpoint, std::string model,
                                     std::vector<chat_history::ChatMessage> messages,
                                     std::optional<std::string> api_key,
                                     std::shared_ptr<ai::AiStreamCallback> callback,
                                     ai::StreamCancellation cancellation) override {
    // False marks a chat request; the summary method stores true and is otherwise the same.
    started.push_back({false, std::move(endpoint), std::move(model), std::move(messages),
                       std::move(api_key), std::move(callback), std::move(cancellation)});
  }
  void spawn_summarize_changes_thread(std::string endpoint, std::string model,
                                      std::vector<chat_history::ChatMessage> messages,
                                      std::optional<std::string> api_key,
                                      std::shared_ptr<ai::AiStreamCallback> callback,
                                      ai::StreamCancellation cancellation) override {
    started.push_back({true, std::move(endpoint), std::move(model), std::move(messages),
                       std::move(api_key), std::move(callback), std::move(cancellation)});
  }
};

}  // namespace wren::testing

// The assistant model's outside world for headless tests: a backend that records requests and
// keeps saved conversations in memory, and a note held in a string.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "assistant/ai_assistant_model.hpp"
#include "support/main_queue.hpp"

namespace wren::app::testing {

namespace core = wrenfold_core;

// Asking only records the request; nothing is answered until the test calls the stored callback.
// The mutex covers listings and saved, but not requests, listed or cancels.
struct FakeBackend : AssistantBackend {
  struct Request {
    std::vector<core::ChatMessage> messages;
    bool planning;
    std::optional<std::string> key;
    std::shared_ptr<core::AiStreamCallback> callback;
  };

  std::vector<core::AiProviderPreset> presets() override { return presetList; }
  core::AiConfig storedConfig() override { return config; }
  void ask(std::vector<core::ChatMessage> messages, bool planning, std::optional<std::string> key,
           std::shared_ptr<core::AiStreamCallback> callback) override {
    requests.push_back({std::move(messages), planning, std::move(key), std::move(callback)});
  }
  void cancel() override { ++cancels; }
  // On a worker thread: answered by `answerModels` (which may wait for the test).
  std::vector<std::string> listModels(const std::string& provider, const std::string& endpoint,
                                      const std::optional<std::string>& key) override {
    {
      // The lock ends before answerModels is called, so an answer that waits for the test does not
      // block listingsMade() or the saving of chats.
      std::lock_guard held(mutex);
      listings.push_back({provider, endpoint, key});
    }
    return answerModels(provider);
  }
  // Filled by the test itself: saving a chat adds nothing to this list.
  std::vector<core::ChatSessionMeta> chatSessions() override { return listed; }
  core::ChatSession loadChat(const std::string& id) override {
    std::lock_guard held(mutex);
    auto found = saved.find(id);
    if (found == saved.end()) throw core::WrenError(core::WrenError::IoError{"no chat " + id});
    return found->second;
  }
  void saveChat(const core::ChatSession& chat) override {
    std::lock_guard held(mutex);
    // Thrown before the map is touched, so an earlier save under the same id survives a failed
    // one.
    if (failSaves) throw core::WrenError(core::WrenError::IoError{"disk full"});
    saved[chat.id] = chat;
  }
  // Needs at least one recorded request, since back() on an empty vector is undefined. The newest
  // request is the one answered.
  core::AiStreamCallback& last() { return *requests.back().callback; }

  std::vector<core::AiProviderPreset> presetList{
      {"Local", "quenlo", "http://127.0.0.1:8181/v1/chat/completions", "m", false, true},
      {"Hosted", "hosted", "https://api.example.com/v1/chat/completions", "h", true, false}};
  // Matches the second preset in provider, endpoint and model.
  core::AiConfig config{"hosted", "https://api.example.com/v1/chat/completions", "h", std::nullopt};
  struct Listing {
    std::string provider, endpoint;
    std::optional<std::string> key;
  };
  // Returns a copy made under the lock, so a test can look through it while a worker adds more.
  std::vector<Listing> listingsMade() {
    std::lock_guard held(mutex);
    return listings;
  }
  // By default "hosted" lists two models and every other provider throws, the first preset's
  // "quenlo" included. A test can put its own function here.
  std::function<std::vector<std::string>(const std::string& provider)> answerModels =
      [](const std::string& provider) -> std::vector<std::string> {
    if (provider == "hosted") return {"h-large", "h-small"};
    throw core::WrenError(core::WrenError::Generic{"no server at the endpoint"});
  };
  std::vector<Listing> listings;
  std::vector<core::ChatSessionMeta> listed;
  std::vector<Request> requests;
  int cancels = 0;
  bool failSaves = false;
  std::mutex mutex;
  std::map<std::string, core::ChatSession> saved;
};

struct FakeDocument : AssistantDocument {
  std::string text() override { return note; }
  void replaceText(const std::string& text) override {
    note = text;
    // Counted so that a test can tell a replacement by equal text from none at all.
    ++replacements;
  }
  // Runs the request at once, within the call, as if the core already held the text.
  void whenCoreHoldsText(std::function<void()> ask) override { ask(); }
  NoteIdentity shownNote() override { return shown; }
  std::string typedApiKey(const std::string&) override { return key; }
  void savePreferences() override { ++saves; }

  std::string note;
  NoteIdentity shown{"/notes/Math.md", 1, "Math.md"};
  std::string key = "sk-typed";
  int replacements = 0;
  int saves = 0;
};

class AssistantFixture {
 public:
  // Lets the work handed to the workers finish and runs what it posted back, until nothing more comes.
  void settle() {
    // What main runs may hand the workers new work, so one round is not enough. Three rounds
    // follow such a chain a few steps, not without limit.
    for (int round = 0; round < 3; ++round) {
      std::promise<void> reached;
      // The marker relies on the single worker taking tasks in order: once it is reached, the work
      // submitted earlier is done. A task still waiting for the test would block here forever.
      workers.submit([&reached] { reached.set_value(); });
      reached.get_future().wait();
      main.drain();
    }
  }
  // The running request's events, as the core reports them from its thread.
  void stream(const std::vector<std::string>& tokens) {
    for (const auto& token : tokens) backend->last().onToken(token);
    main.drain();
  }
  void complete() {
    backend->last().onComplete();
    main.drain();
    // Handling the completion may give the workers more to do, which the drain above does not wait
    // for.
    settle();
  }

  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::shared_ptr<FakeDocument> document = std::make_shared<FakeDocument>();
  ManualMainQueue main;
  WorkerQueue workers{1};
  // Last, because it is built from the members above, which must exist by then.
  std::shared_ptr<AiAssistantModel> model = AiAssistantModel::create({backend, document, main, workers});
};

}  // namespace wren::app::testing

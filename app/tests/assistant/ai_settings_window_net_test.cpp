// The AI Assistant tab's model over a window on the real core, a provider on loopback and an
// in-memory keyring: a provider choice is in the preferences before its models are asked for, a
// list that arrives for the provider left is dropped, and what one window saves (endpoint, model,
// key) is what the next request of another window uses, with the key only in the keyring.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <future>
#include <mutex>

#include "assistant/window_assistant.hpp"
#include "fake_keychain.hpp"
#include "loopback_server.hpp"
#include "assistant/ai_settings_model.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
using namespace std::chrono_literals;

// A provider that lists "alpha" and "beta" (once `listing` is released) and answers each chat
// request with "Hi"; every request's path, Authorization header and body are kept.
class ListingProvider {
 public:
  struct Received {
    std::string path, authorization, body;
  };

  // Handlers are registered before start(), so no request can arrive without one. The host can be
  // chosen so that a test may run two providers that count as different hosts for the key.
  explicit ListingProvider(std::string host = "127.0.0.1") : server_(std::make_unique<httplib::Server>(), std::move(host)) {
    server_.server().Get("/v1/models", [this](const httplib::Request& request, httplib::Response& response) {
      note(request);
      // The request is noted before the wait, so a test can see that it has arrived while its
      // answer is still held back.
      released_.wait();
      // Sent with beta first on purpose: the tests expect alpha, beta, so the order they see is
      // made by the client.
      response.set_content(R"({"data":[{"id":"beta"},{"id":"alpha"}]})", "application/json");
    });
    server_.server().Post("/v1/chat/completions", [this](const httplib::Request& request, httplib::Response& response) {
      note(request);
      // The nested braces build {"choices":[{"delta":{"content":"Hi"}}]}, one streamed piece of a
      // chat answer. It goes out as a server-sent event, with [DONE] closing the stream.
      const std::string delta = nlohmann::json{{"choices", {{{"delta", {{"content", "Hi"}}}}}}}.dump();
      response.set_content("data: " + delta + "\n\ndata: [DONE]\n\n", "text/event-stream");
    });
    server_.start();
  }
  // A test that fails early may never release the listing. Without this, a handler could stay
  // blocked in its wait while the server is being shut down.
  ~ListingProvider() { release(); }

  std::string chatUrl() const { return server_.url("/v1/chat/completions"); }
  // Call this before any listing is requested, since released_ is replaced without a lock, and at
  // most once, since a promise gives out its future a single time.
  void holdListing() { released_ = hold_.get_future().share(); }
  // Both a test and the destructor call this. Setting a promise twice throws, so call_once makes
  // the second call do nothing.
  void release() {
    std::call_once(released, [this] { hold_.set_value(); });
  }
  std::vector<Received> received() const {
    std::lock_guard held(mutex_);
    return received_;
  }

 private:
  // Runs on the server's threads while the test reads through received(), hence the lock on both
  // sides and the copy handed out there.
  void note(const httplib::Request& request) {
    std::lock_guard held(mutex_);
    // A request without an Authorization header is kept with an empty string, which is how a test
    // recognises that no key was sent.
    received_.push_back({request.path, request.get_header_value("Authorization"), request.body});
  }

  std::promise<void> hold_;
  std::once_flag released;
  // Starts out already fulfilled, so a listing is answered at once unless holdListing() swaps in a
  // future that is still open.
  std::shared_future<void> released_ = [] {
    std::promise<void> open;
    open.set_value();
    return open.get_future().share();
  }();
  mutable std::mutex mutex_;
  std::vector<Received> received_;
  // Declared last so that it is destroyed first: the handlers use the mutex, the list and the
  // future above, which must still exist until the server has stopped.
  wren::testing::LoopbackServer server_;
};

class AiSettingsWindowTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  AiSettingsWindowTest() { app->connectKeychain(keychain); }

  // Writes straight to the core and changes only the AI part of the preferences. It is meant for
  // before openWindow(), which loads what is stored here.
  void store(const core::AiConfig& config) {
    auto prefs = app->core()->getPreferences();
    prefs.aiConfig = config;
    app->core()->savePreferences(prefs);
  }
  core::AiConfig stored() { return app->core()->getPreferences().aiConfig; }
  // Members are destroyed from the bottom up, so settings goes before the model that its save
  // callbacks point to.
  struct Window {
    std::shared_ptr<EditorViewModel> model;
    std::shared_ptr<AiAssistantModel> assistant;
    std::unique_ptr<AiSettingsModel> settings;
  };
  // Builds a window in the order its parts depend on each other: the model loads the stored
  // preferences and settles first, and only then are the assistant and the settings put on top of
  // it.
  Window openWindow() {
    Window window;
    window.model = makeModel();
    window.model->loadStateFromCore();
    settle();
    window.assistant = makeWindowAssistant(window.model, *app, main, workers);
    // The callbacks hold a plain pointer and don't own the model. That holds up because Window
    // keeps the model alive, and moving the Window doesn't move the model itself.
    auto* model = window.model.get();
    window.settings = std::make_unique<AiSettingsModel>(
        window.assistant, aiKey(),
        AiSettingsModel::Saves{[this, model] { preferences().save(model->preferencesPart()); },
                               [this, model] { preferences().scheduleSave(model->preferencesPart()); }});
    return window;
  }
  // Looks the row up by name so the tests don't depend on the order of the core's presets. ASSERT
  // macros can't be used in a function that returns a value, so an unknown name records a failure
  // and gives row 0.
  size_t presetRow(const Window& window, const std::string& provider) {
    const auto& presets = window.assistant->presets();
    for (size_t i = 0; i < presets.size(); ++i)
      if (presets[i].provider == provider) return i;
    ADD_FAILURE() << "no preset " << provider;
    return 0;
  }
  template <class Done>
  bool waitFor(Done done) {
    // Answers come over a real socket at a time the test can't fix, so main's queue is worked
    // through until the condition holds. The result must be asserted, since it tells whether that
    // ever happened.
    return testing::drainUntil(main, done);
  }
  std::string preferencesFile() { return wren::testing::read_all(appData.str() + "/preferences.json"); }

  std::shared_ptr<testing::FakeKeychain> keychain = std::make_shared<testing::FakeKeychain>();
  ListingProvider provider;
};

TEST_F(AiSettingsWindowTest, AProviderChoiceIsSavedBeforeItsFetchAndALateListForTheOneLeftIsDropped) {
  store({"quenlo", provider.chatUrl(), "test-model", std::nullopt});
  // Held before the window opens, so that the first listing can't be answered before the provider
  // is changed.
  provider.holdListing();
  Window window = openWindow();
  window.settings->shown();
  // Waits until the provider has actually received the request. Only then is the fetch known to be
  // under way when the choice below is made.
  ASSERT_TRUE(waitFor([&] { return provider.received().size() == 1; }));

  window.settings->chooseProvider(presetRow(window, "ollama"));
  // Read without advancing the clock, so an ordinary delayed save would not have reached the core
  // yet.
  const core::AiConfig chosen = stored();
  EXPECT_EQ(chosen.provider, "ollama") << "saved at once";
  EXPECT_EQ(chosen.endpoint, "http://127.0.0.1:11434/v1/chat/completions");
  EXPECT_EQ(chosen.model, "llama3.2");

  provider.release();
  // The late list is dropped and the chosen provider is asked in its turn (nothing answers there).
  ASSERT_TRUE(waitFor([&] { return !window.assistant->isFetchingModels(); }));
  EXPECT_TRUE(window.assistant->availableModels().empty());
  EXPECT_EQ(window.assistant->aiModel(), "llama3.2");
  EXPECT_EQ(stored().model, "llama3.2") << "the list of the provider left chose no model";
}

TEST_F(AiSettingsWindowTest, WhatOneWindowSavesIsWhatTheNextRequestOfAnotherUses) {
  store({"custom", "http://127.0.0.1:1/v1/chat/completions", "old-model", std::nullopt});
  Window first = openWindow();
  Window second = openWindow();
  const std::string typed = "  " + provider.chatUrl() + " \n";
  first.settings->editEndpoint(typed);
  first.settings->editKey("sk-typed-in-first");
  // Together with the 1 ms below this pins the delay at exactly 500 ms: nothing is stored at 499,
  // and endpoint and key are both stored at 500.
  clock.advance(499ms);
  EXPECT_EQ(stored().endpoint, "http://127.0.0.1:1/v1/chat/completions");
  EXPECT_EQ(keychain->items.count(aiKeyAccount("127.0.0.1")), 0u);
  clock.advance(1ms);
  EXPECT_EQ(stored().endpoint, provider.chatUrl()) << "saved trimmed";
  EXPECT_EQ(first.assistant->aiEndpoint(), typed) << "the field keeps what was typed";
  EXPECT_EQ(keychain->items.at(aiKeyAccount("127.0.0.1")).first, "sk-typed-in-first");
  // Nothing was done to the second window, so it must have picked up the endpoint from the first
  // one's save.
  EXPECT_EQ(second.assistant->aiEndpoint(), provider.chatUrl());

  first.settings->refreshModels();
  ASSERT_TRUE(waitFor([&] { return !first.assistant->isFetchingModels(); }));
  EXPECT_EQ(first.assistant->availableModels(), (std::vector<std::string>{"alpha", "beta"}));
  // "old-model" is not in the fetched list, so the first entry replaces it, and the choice has to
  // reach both the core and the other window.
  EXPECT_EQ(first.assistant->aiModel(), "alpha") << "the model stored is not offered";
  EXPECT_EQ(stored().model, "alpha");
  EXPECT_EQ(second.assistant->aiModel(), "alpha");

  // Sent from the window where nothing was typed. Its address, key and model can only come from
  // what the first window saved.
  second.assistant->send("hello");
  ASSERT_TRUE(waitFor([&] { return !second.assistant->isAiResponding(); }));
  const auto received = provider.received();
  // The first window's listing and the second window's chat, in that order. A third request would
  // mean that a window had fetched without being asked.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].path, "/v1/models");
  EXPECT_EQ(received[0].authorization, "Bearer sk-typed-in-first");
  EXPECT_EQ(received[1].path, "/v1/chat/completions");
  EXPECT_EQ(received[1].authorization, "Bearer sk-typed-in-first");
  EXPECT_NE(received[1].body.find(R"("model":"alpha")"), std::string::npos) << received[1].body;
  EXPECT_EQ(preferencesFile().find("sk-typed"), std::string::npos);
}

TEST_F(AiSettingsWindowTest, AKeyTheKeyringRefusesIsSaidSoAndKeptNowhereElse) {
  store({"openai", "https://api.openai.com/v1/chat/completions", "gpt-4o-mini", std::nullopt});
  keychain->items[aiKeyAccount("api.openai.com")] = {"sk-before", false};
  Window window = openWindow();
  EXPECT_EQ(window.settings->view().keyStatus, AiSettingsView::KeyStatus::saved);
  keychain->mode = testing::FakeKeychain::Mode::refusesWrites;
  window.settings->editKey("sk-refused");
  // The added slash changes the endpoint in the same save as the refused key, which shows that the
  // refusal doesn't hold back the other settings. The host is the same, so the typed key still
  // applies.
  window.settings->editEndpoint("https://api.openai.com/v1/chat/completions/");
  clock.advance(500ms);
  EXPECT_STREQ(keyStatusText(window.settings->view().keyStatus),
               "The API key could not be stored in the system keyring.");
  EXPECT_EQ(stored().endpoint, "https://api.openai.com/v1/chat/completions/") << "the rest is saved";
  EXPECT_EQ(keychain->items.at(aiKeyAccount("api.openai.com")).first, "sk-before");
  EXPECT_EQ(preferencesFile().find("sk-refused"), std::string::npos);
  EXPECT_EQ(window.assistant->effectiveApiKey(), "sk-refused") << "usable in this run";
}

// An endpoint typed as the provider's base URL: the list and the chat both find their paths.
TEST_F(AiSettingsWindowTest, AnEndpointTypedAsTheBaseUrlServesTheListAndTheChat) {
  const std::string chat = provider.chatUrl();
  const std::string base = chat.substr(0, chat.size() - std::string("/chat/completions").size());
  for (const std::string& typed : {base, base + "/"}) {
    SCOPED_TRACE(typed);
    store({"custom", typed, "alpha", std::nullopt});
    Window window = openWindow();
    // The provider lives through both rounds and keeps every request, so each round counts from
    // where the last one ended.
    const size_t before = provider.received().size();
    window.settings->refreshModels();
    ASSERT_TRUE(waitFor([&] { return !window.assistant->isFetchingModels(); }));
    EXPECT_EQ(window.assistant->availableModels(), (std::vector<std::string>{"alpha", "beta"}));
    window.assistant->send("hello");
    ASSERT_TRUE(waitFor([&] { return !window.assistant->isAiResponding(); }));
    const auto received = provider.received();
    ASSERT_EQ(received.size(), before + 2);
    EXPECT_EQ(received[before].path, "/v1/models");
    EXPECT_EQ(received[before + 1].path, "/v1/chat/completions");
    EXPECT_EQ(window.assistant->chatMessages().back().content, "Hi");
  }
}

// Two providers on two loopback hosts; every request each one gets is kept.
TEST_F(AiSettingsWindowTest, AKeyGoesOnlyToTheHostItWasEnteredFor) {
  ListingProvider other("127.0.0.2");
  store({"custom", provider.chatUrl(), "alpha", std::nullopt});
  Window window = openWindow();
  window.settings->editKey("sk-first-host");
  // Lets the delayed save run, so the key is stored for the first host before the endpoint moves
  // away from it.
  clock.advance(500ms);

  // The endpoint moves to the second host: its field asks for a key, and nothing carries the first.
  window.settings->editEndpoint(other.chatUrl());
  clock.advance(500ms);
  EXPECT_EQ(window.settings->view().key, "");
  EXPECT_EQ(window.settings->view().keyStatus, AiSettingsView::KeyStatus::missing);
  window.settings->refreshModels();
  ASSERT_TRUE(waitFor([&] { return !window.assistant->isFetchingModels(); }));
  window.assistant->send("hello");
  ASSERT_TRUE(waitFor([&] { return !window.assistant->isAiResponding(); }));
  // The listing and the chat are checked separately because either request could carry the key, in
  // its header or in its body.
  ASSERT_EQ(other.received().size(), 2u);
  for (const auto& request : other.received()) {
    EXPECT_EQ(request.authorization, "") << request.path;
    EXPECT_EQ(request.body.find("sk-first-host"), std::string::npos);
  }

  // Back on the first host, its key is there again.
  window.settings->editEndpoint(provider.chatUrl());
  clock.advance(500ms);
  // The key is not typed again, so it has to come back through the endpoint's host. The last
  // expectation makes sure that this chat went to the first provider only.
  window.assistant->send("again");
  ASSERT_TRUE(waitFor([&] { return !window.assistant->isAiResponding(); }));
  ASSERT_FALSE(provider.received().empty());
  EXPECT_EQ(provider.received().back().authorization, "Bearer sk-first-host");
  EXPECT_EQ(other.received().size(), 2u);
}

}  // namespace
}  // namespace wren::app

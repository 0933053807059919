// The AI Assistant tab's model over an assistant with a recording backend and the process's key
// on an in-memory keyring: what the tab shows for each kind of provider and key, what a provider
// choice saves and fetches, lists that arrive for a provider left meanwhile, the key's storing
// (and the keyring refusing it), and the warning for plain http to another machine.
#include <gtest/gtest.h>

#include <future>

#include "ai_assistant_fakes.hpp"
#include "fake_keychain.hpp"
#include "assistant/ai_settings_model.hpp"
#include "assistant/assistant_settings.hpp"
#include "support/plain_http.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace text = ai_settings_text;
using KeyArea = AiSettingsView::KeyArea;
using KeyStatus = AiSettingsView::KeyStatus;
using Mode = testing::FakeKeychain::Mode;

// The host of the endpoint the tests store.
const std::string kStoredHost = "example.com";
// Keys are kept per host, so a test that looks for an item has to name the account derived from
// the host, never the bare host.
const std::string kStoredAccount = aiKeyAccount(kStoredHost);

// The window's note, whose key is the process's.
struct KeyedDocument : testing::FakeDocument {
  // Holds the key by reference, so the AiKey must outlive the document; the fixture sees to that
  // by declaring aiKey first.
  explicit KeyedDocument(AiKey& key) : aiKey(key) {}
  // The key is looked up by the endpoint's host each time it is asked for. Changing the endpoint
  // therefore changes the key that is found, without anything being copied or cleared.
  std::string typedApiKey(const std::string& endpoint) override { return aiKey.value(aiKeyHost(endpoint)); }
  AiKey& aiKey;
};

class AiSettingsModelTest : public ::testing::Test, public testing::AssistantFixture {
 protected:
  // The members below are already built when this body runs, so keyed can replace the fixture's
  // document before create() receives it. The two save callbacks only record what was asked for,
  // except that the immediate one also stores the key.
  AiSettingsModelTest() {
    document = keyed;
    model = AiAssistantModel::create({backend, document, main, workers});
    settings = std::make_unique<AiSettingsModel>(model, aiKey, AiSettingsModel::Saves{[this] { saveNow(); }, [this] {
                                                   events.push_back("save later");
                                                 }});
  }
  // What the window's save does with the key (the view model's save, here without the core).
  void saveNow() {
    // Records the model's state at the moment of the save, so a test can check order as well as
    // content. The flag prints as 0 or 1: "save now: custom b fetching=0" means the save came
    // while no fetch was running.
    events.push_back("save now: " + model->aiProvider() + " " + model->aiModel() + " fetching=" +
                     std::to_string(model->isFetchingModels()));
    // The only place in this fixture where a typed key is written to the keyring. The delayed save
    // merely records an event, so a test that wants the key stored after an edit calls saveNow
    // itself.
    aiKey.storeTyped();
  }
  // Puts the model and the key into a known state. Every provider gets the same example.com
  // endpoint, so the key is found under one account whichever preset is named. The old item is
  // erased first so that one case's key can't leak into the next, and an empty key means no item
  // at all. The keyring is loaded last, once it holds what the case needs.
  void useStored(const std::string& provider, const std::string& key) {
    backend->config = {provider, "https://example.com/v1/chat/completions", "h", std::nullopt};
    model->reloadSettings();
    keychain->items.erase(kStoredAccount);
    if (!key.empty()) keychain->items[kStoredAccount] = {key, false};
    aiKey.loadFromKeyring(kStoredHost);
  }

  // The order of these members matters: aiKey is built from keychain and keyed from aiKey, and
  // they are destroyed in reverse.
  std::shared_ptr<testing::FakeKeychain> keychain = std::make_shared<testing::FakeKeychain>();
  AiKey aiKey{keychain};
  std::shared_ptr<KeyedDocument> keyed = std::make_shared<KeyedDocument>(aiKey);
  std::unique_ptr<AiSettingsModel> settings;
  std::vector<std::string> events;
};

TEST_F(AiSettingsModelTest, WhatTheTabShowsForEachKindOfProviderAndKey) {
  // "custom" matches neither preset and so selects no row, while "quenlo" is row 0 and "hosted"
  // row 1. The last row is the subtle one: a local provider with a stored sk-1 still holds the key
  // in the view, reports it as kept but not sent, and sends nothing.
  struct Case {
    const char* provider;
    const char* stored;
    std::optional<size_t> selected;
    bool local;
    KeyArea area;
    const char* status;  // with the field only
    std::optional<std::string> sent;
  } cases[] = {
      {"custom", "", std::nullopt, false, KeyArea::field, text::kNoKey, std::nullopt},
      {"custom", "sk-1", std::nullopt, false, KeyArea::field, text::kKeySaved, "sk-1"},
      {"hosted", "", 1, false, KeyArea::field, text::kNoKey, std::nullopt},
      {"hosted", "sk-1", 1, false, KeyArea::field, text::kKeySaved, "sk-1"},
      {"quenlo", "", 0, true, KeyArea::empty, "", std::nullopt},
      {"quenlo", "sk-1", 0, true, KeyArea::keptNotSent, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.provider) + " with key '" + c.stored + "'");
    useStored(c.provider, c.stored);
    const AiSettingsView view = settings->view();
    EXPECT_EQ(view.providers, (std::vector<std::string>{"Local", "Hosted"}));
    EXPECT_EQ(view.selectedProvider, c.selected);
    EXPECT_EQ(view.local, c.local);
    EXPECT_EQ(view.keyArea, c.area);
    EXPECT_EQ(view.key, c.stored) << "the key stays in the model whatever is shown";
    // A local provider shows no key field and so has no status line; its empty status in the table
    // is a filler that is not compared.
    if (c.area == KeyArea::field) {
      EXPECT_STREQ(keyStatusText(view.keyStatus), c.status);
    }
    // A missing key has to come out as no value, not as an empty string.
    EXPECT_EQ(model->effectiveApiKey(), c.sent);
  }
}

TEST_F(AiSettingsModelTest, TheModelPickerHoldsTheListOrTheChosenModelOrNone) {
  // With no model chosen and no list fetched, the picker still needs a row to show, so it offers
  // "None" as row 0. Choosing that row must not count as a change.
  backend->config = {"custom", "https://example.com/v1", "", std::nullopt};
  model->reloadSettings();
  EXPECT_EQ(settings->view().models, std::vector<std::string>{"None"});
  EXPECT_EQ(settings->view().selectedModel, 0u);
  settings->chooseModel(0);
  EXPECT_TRUE(events.empty()) << "the one row is the model already chosen";

  backend->config.model = "mine";
  model->reloadSettings();
  EXPECT_EQ(settings->view().models, std::vector<std::string>{"mine"});
  backend->answerModels = [](const std::string&) { return std::vector<std::string>{"a", "b", "mine"}; };
  // Showing the tab starts the fetch. Its answer reaches the model only in settle(), so the state
  // in between can be checked first.
  settings->shown();
  EXPECT_FALSE(settings->view().canRefresh) << "the refresh button waits while a fetch runs";
  settle();
  EXPECT_TRUE(settings->view().canRefresh);
  EXPECT_EQ(settings->view().models, (std::vector<std::string>{"a", "b", "mine"}));
  // "mine" is third in the fetched list, so the selection moves from row 0 to row 2 while the
  // chosen model stays the same.
  EXPECT_EQ(settings->view().selectedModel, 2u);
  EXPECT_EQ(document->saves, 0) << "the model chosen is offered: nothing to save";
  settings->chooseModel(1);
  EXPECT_EQ(model->aiModel(), "b");
  EXPECT_EQ(events, std::vector<std::string>{"save now: custom b fetching=0"});
}

TEST_F(AiSettingsModelTest, AProviderChoiceAppliesThePresetSavesAtOnceThenFetches) {
  useStored("quenlo", "sk-1");
  // An unsaved edit to the endpoint, there to prove that choosing a preset overwrites the endpoint
  // and doesn't merge with it.
  model->setAiEndpoint("http://127.0.0.1:9999/edited");
  settings->chooseProvider(1);
  EXPECT_EQ(model->aiProvider(), "hosted");
  EXPECT_EQ(model->aiEndpoint(), "https://api.example.com/v1/chat/completions") << "the edited endpoint is replaced";
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "save now: hosted h fetching=0") << "saved before the fetch starts";
  EXPECT_TRUE(model->isFetchingModels());
  settle();
  // Read after settle() because the request is made on a worker. Exactly one listing must exist,
  // and it must carry the new provider's endpoint, not the edited one.
  const auto listings = backend->listingsMade();
  ASSERT_EQ(listings.size(), 1u);
  EXPECT_EQ(listings[0].provider, "hosted");
  EXPECT_EQ(listings[0].endpoint, "https://api.example.com/v1/chat/completions");
  EXPECT_EQ(listings[0].key, std::nullopt) << "the key entered for example.com stays with that host";
  EXPECT_EQ(model->availableModels(), (std::vector<std::string>{"h-large", "h-small"}));
  EXPECT_EQ(model->aiModel(), "h-large") << "the preset's model is not offered: the first one is";
  // This save comes from the model being replaced: the preset's "h" is not in the list, so the
  // first entry, h-large, is taken and saved through the document. It is separate from the
  // immediate save recorded in events.
  EXPECT_EQ(document->saves, 1);

  // The provider shown again: nothing is saved or fetched.
  settings->chooseProvider(1);
  settle();
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(backend->listingsMade().size(), 1u);
}

TEST_F(AiSettingsModelTest, AListFetchedForTheProviderLeftIsDroppedAndTheShownOneIsAsked) {
  useStored("hosted", "sk-1");
  // Lets the test decide when the hosted list arrives. The future is shared because the lambda is
  // stored in a std::function, which needs a copyable callable, and a plain std::future can't be
  // copied.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  backend->answerModels = [released](const std::string& provider) -> std::vector<std::string> {
    if (provider == "hosted") {
      released.wait();
      return {"h-large"};
    }
    return {"m", "m-big"};
  };
  settings->shown();
  ASSERT_TRUE(model->isFetchingModels());
  settings->chooseProvider(0);  // the local preset, while the hosted list is on its way
  EXPECT_EQ(model->aiModel(), "m");
  // Released only after the other provider was chosen, so the hosted answer is certain to be late.
  // Without this call the worker would wait for good and settle() could not finish.
  release.set_value();
  settle();

  const auto listings = backend->listingsMade();
  // One request for the provider left and one for the provider now shown. The second is made
  // without the user asking again, because the first answer was of no use.
  ASSERT_EQ(listings.size(), 2u);
  EXPECT_EQ(listings[1].provider, "quenlo");
  EXPECT_EQ(listings[1].key, std::nullopt) << "the local preset is sent no key";
  EXPECT_EQ(model->availableModels(), (std::vector<std::string>{"m", "m-big"}));
  EXPECT_EQ(model->aiModel(), "m") << "the hosted list never chose a model";
  EXPECT_EQ(document->saves, 0);
  EXPECT_FALSE(model->isFetchingModels());
}

TEST_F(AiSettingsModelTest, AFailedFetchKeepsTheListAndAnEmptyOneChangesNothing) {
  useStored("hosted", "");
  settings->shown();
  settle();
  ASSERT_EQ(model->availableModels().size(), 2u);
  // Both answers are wrapped in the same std::function type because a braced list in a range-for
  // needs one element type. The first throws as a refused request would, the second succeeds with
  // nothing; neither may clear the two models already fetched.
  for (auto answer : {std::function<std::vector<std::string>(const std::string&)>(
                          [](const std::string&) -> std::vector<std::string> {
                            throw core::WrenError(core::WrenError::Generic{"HTTP 401 Unauthorized"});
                          }),
                      std::function<std::vector<std::string>(const std::string&)>(
                          [](const std::string&) { return std::vector<std::string>{}; })}) {
    backend->answerModels = answer;
    settings->refreshModels();
    settle();
    EXPECT_EQ(model->availableModels(), (std::vector<std::string>{"h-large", "h-small"}));
    EXPECT_FALSE(model->isFetchingModels());
  }
}

TEST_F(AiSettingsModelTest, ATypedKeyIsShownAtOnceStoredAtTheSaveAndARefusalIsSaidInPlaceOfSaved) {
  useStored("hosted", "sk-old");
  // An edit changes the key in memory and asks for a delayed save. The keyring still holds sk-old
  // until saveNow runs, yet requests use sk-new from here on.
  settings->editKey("sk-new");
  EXPECT_EQ(events, std::vector<std::string>{"save later"});
  EXPECT_EQ(settings->view().keyStatus, KeyStatus::saved) << "the line tells what the field holds";
  EXPECT_EQ(keychain->items.at(kStoredAccount).first, "sk-old") << "written only by the save";
  EXPECT_EQ(model->effectiveApiKey(), "sk-new");

  keychain->mode = Mode::refusesWrites;
  saveNow();
  EXPECT_EQ(settings->view().keyStatus, KeyStatus::notStored);
  EXPECT_STREQ(keyStatusText(settings->view().keyStatus), "The API key could not be stored in the system keyring.");
  EXPECT_EQ(model->effectiveApiKey(), "sk-new") << "usable in this run all the same";
  // Loading would normally bring in the keyring's value, which is still sk-old. A typed key not
  // yet stored takes precedence, otherwise opening another window would undo the edit.
  aiKey.loadFromKeyring(kStoredHost);
  EXPECT_EQ(aiKey.value(kStoredHost), "sk-new") << "another window loading the key keeps what was typed";

  keychain->mode = Mode::working;
  saveNow();
  EXPECT_EQ(keychain->items.at(kStoredAccount).first, "sk-new") << "the next save tries again";
  EXPECT_EQ(settings->view().keyStatus, KeyStatus::saved);

  // Emptying the field removes the item at the save, and says so at once.
  settings->editKey("");
  EXPECT_EQ(settings->view().keyStatus, KeyStatus::missing);
  keychain->mode = Mode::refusesWrites;
  // Removing an item can be refused just like storing one. The typed emptiness stays pending, so
  // the save after the keyring recovers removes the item.
  saveNow();
  EXPECT_STREQ(keyStatusText(settings->view().keyStatus), text::kKeyNotRemoved);
  keychain->mode = Mode::working;
  saveNow();
  EXPECT_EQ(keychain->items.count(kStoredAccount), 0u);
  EXPECT_EQ(settings->view().keyStatus, KeyStatus::missing);
}

TEST_F(AiSettingsModelTest, AFieldLeftEmptyByAFailedReadNeverRemovesTheStoredKey) {
  keychain->items[kStoredAccount] = {"sk-kept", false};
  // The load fails, which leaves the field empty although an item exists. The keyring then works
  // again, so the saves below could really do damage if an empty field alone were taken as a wish
  // to remove the key.
  keychain->mode = Mode::failsReads;
  aiKey.loadFromKeyring(kStoredHost);
  EXPECT_EQ(settings->view().key, "");
  keychain->mode = Mode::working;
  // Saves of every kind: a provider choice, the endpoint, the model.
  settings->chooseProvider(0);
  settings->chooseProvider(1);
  settings->editEndpoint("https://other.example.com/v1");
  // Editing the endpoint only asks for a delayed save, which does nothing to the key here, so the
  // save is run by hand.
  saveNow();
  EXPECT_EQ(keychain->items.at(kStoredAccount).first, "sk-kept");
}

// The key the change summary sends for the saved settings, as the assistant sends it.
TEST_F(AiSettingsModelTest, TheSavedSettingsKeyIsTrimmedKeptToItsHostAndNoneForAPresetWithoutKeys) {
  // Stored with a leading space and a trailing newline, as a paste can leave it. The trimming
  // belongs to sending, so the item itself keeps its characters.
  keychain->items[aiKeyAccount("api.example.com")] = {" sk-pasted\n", false};
  const auto& presets = backend->presetList;
  // The second row finds the same key although its endpoint is padded and has an upper-case host.
  // The third differs only in host and gets none. The fourth names the key's own host, yet gets
  // none because its preset takes no key.
  struct Case {
    core::AiConfig config;
    std::optional<std::string> sent;
  } cases[] = {
      {{"hosted", "https://api.example.com/v1/chat/completions", "h", std::nullopt}, "sk-pasted"},
      {{"custom", " https://API.example.com/v1 ", "h", std::nullopt}, "sk-pasted"},
      {{"hosted", "https://other.example.com/v1/chat/completions", "h", std::nullopt}, std::nullopt},
      {{"quenlo", "https://api.example.com/v1/chat/completions", "m", std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(effectiveApiKey(presets, c.config, aiKey), c.sent) << c.config.provider << " " << c.config.endpoint;
  }
}

TEST(PlainHttp, OnlyPlainHttpToAnotherMachineIsFlagged) {
  struct Case {
    const char* url;
    bool flagged;
  } cases[] = {
      {"http://example.com/v1/chat/completions", true},
      {"HTTP://Example.com/v1", true},
      {"  http://example.com/v1\n", true},
      {"http://192.168.1.4:8181/v1", true},
      {"http://localhost.example.com/v1", true},
      {"http://127.0.0.1.example.com/v1", true},
      {"http://localhost@example.com/v1", true},  // the host is example.com
      {"https://example.com/v1", false},
      {"http://127.0.0.1:8181/v1/chat/completions", false},
      {"http://127.200.3.4/v1", false},
      {"http://localhost:1234/v1", false},
      {"http://LOCALHOST/v1", false},
      {"http://[::1]:8080/v1", false},
      {"not a url", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isPlainHttpToAnotherMachine(c.url), c.flagged) << "'" << c.url << "'";
}

TEST_F(AiSettingsModelTest, TheWarningFollowsTheEndpointAsTyped) {
  useStored("hosted", "");
  EXPECT_FALSE(settings->view().plainHttpWarning);
  // The warning is read from the edited endpoint straight away; only the delayed save has been
  // asked for at this point.
  settings->editEndpoint("http://models.example.com/v1/chat/completions");
  EXPECT_TRUE(settings->view().plainHttpWarning);
  EXPECT_EQ(events, std::vector<std::string>{"save later"});
  settings->editEndpoint("http://127.0.0.1:8181/v1/chat/completions");
  EXPECT_FALSE(settings->view().plainHttpWarning);
}

}  // namespace
}  // namespace wren::app

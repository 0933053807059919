// A window's assistant on the real core against a loopback provider: the request carries the
// note as typed, the reply's edit becomes the window's text through its outside-edit road, and
// the conversation is saved in the core's store.
#include <gtest/gtest.h>

#include "assistant/window_assistant.hpp"
#include "scripted_provider.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

class AssistantWindowTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  void useProvider(const std::string& provider, const std::string& url) {
    auto prefs = app->core()->getPreferences();
    prefs.aiConfig = {provider, url, "test-model", std::nullopt};
    app->core()->savePreferences(prefs);
  }
  // Runs what comes back to the main thread until `done()`, for up to ten seconds.
  template <class Done>
  bool waitFor(Done done) {
    for (int i = 0; i < 2000; ++i) {
      main.drain();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(AssistantWindowTest, TheRequestCarriesTheTypedNoteAndItsEditBecomesTheWindowsText) {
  testing::ScriptedProvider provider(
      std::vector<std::vector<std::string>>{{"Done:", "\n<<<<\nold line\n====\nnew line\n>>>>"}});
  useProvider("quenlo", provider.url());
  auto window = makeModel();
  settle();
  auto assistant = makeWindowAssistant(window, *app, main, workers);
  // Typed a moment ago: the 150 ms hand-over to the core has not run.
  window->editorTextDidChange("old line\nkeep\n");
  const auto edits = window->externalEditGeneration();
  assistant->send("fix the first line");
  ASSERT_TRUE(waitFor([&] { return !assistant->isAiResponding() && !assistant->chatSessions().empty(); }));
  settle();

  const auto received = provider.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_NE(received[0].body.find("old line\\nkeep"), std::string::npos) << received[0].body;
  EXPECT_EQ(received[0].authorization, "") << "the local preset sends no key";
  EXPECT_EQ(window->markdownText(), "new line\nkeep\n");
  EXPECT_EQ(window->externalEditGeneration(), edits + 1);
  const auto saved = app->core()->getChatSessions();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "fix the first line");
  EXPECT_EQ(app->core()->loadChatSession(saved[0].id).messages.size(), 2u);
}

}  // namespace
}  // namespace wren::app

// A window's assistant on the real core against a loopback provider: the request carries the
// note as typed, the reply's edit becomes the window's text through its outside-edit road, and
// the conversation is saved in the core's store. Whatever a provider answers, the key the
// request carried reaches no text shown, no saved file, no log line and no later request.
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "assistant/ai_key.hpp"
#include "assistant/window_assistant.hpp"
#include "captured_stderr.hpp"
#include "fake_keychain.hpp"
#include "scripted_provider.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

// Runs the assistant against the real core and real HTTP on loopback, without widgets. Work for
// the main thread collects in `main` and runs only when a test drains it, so a reply makes
// progress on this side only inside `waitFor` or `settle`.
class AssistantWindowTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  // Stores the provider in the core's preferences. The tests call it before they build the
  // window's model and assistant.
  void useProvider(const std::string& provider, const std::string& url) {
    auto prefs = app->core()->getPreferences();
    prefs.aiConfig = {provider, url, "test-model", std::nullopt};
    app->core()->savePreferences(prefs);
  }
  // Runs what comes back to the main thread until `done()`, for up to `seconds`.
  template <class Done>
  bool waitFor(Done done, int seconds = 10) {
    // Each pass sleeps 5 ms, so 200 passes make about a second and the default of 10 seconds gives
    // 2000. `done` is asked after the drain, so it sees what has just been delivered.
    for (int i = 0; i < seconds * 200; ++i) {
      main.drain();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(AssistantWindowTest, TheRequestCarriesTheTypedNoteAndItsEditBecomesTheWindowsText) {
  // The block arrives as a piece of its own: the lines above ==== are sought in the note and those
  // below replace them.
  testing::ScriptedProvider provider(
      std::vector<std::vector<std::string>>{{"Done:", "\n<<<<\nold line\n====\nnew line\n>>>>"}});
  useProvider("quenlo", provider.url());
  auto window = makeModel();
  settle();
  auto assistant = makeWindowAssistant(window, *app, main, workers);
  // Typed a moment ago: the 150 ms hand-over to the core has not run.
  window->editorTextDidChange("old line\nkeep\n");
  // Read after the typing, so that the difference at the end counts the reply's edit alone.
  const auto edits = window->externalEditGeneration();
  assistant->send("fix the first line");
  // Waits for both, because the end of the reply does not yet mean that the saved chat is listed.
  ASSERT_TRUE(waitFor([&] { return !assistant->isAiResponding() && !assistant->chatSessions().empty(); }));
  settle();

  const auto received = provider.received();
  ASSERT_EQ(received.size(), 1u);
  // The body is JSON, where a line break is written as a backslash and an n, hence the doubled
  // backslash here.
  EXPECT_NE(received[0].body.find("old line\\nkeep"), std::string::npos) << received[0].body;
  EXPECT_EQ(received[0].authorization, "") << "the local preset sends no key";
  // Only the matched line changes; "keep" and the final line break stay as typed.
  EXPECT_EQ(window->markdownText(), "new line\nkeep\n");
  EXPECT_EQ(window->externalEditGeneration(), edits + 1);
  const auto saved = app->core()->getChatSessions();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "fix the first line");
  // The prompt and the reply.
  EXPECT_EQ(app->core()->loadChatSession(saved[0].id).messages.size(), 2u);
}

// Every file under `folder`, read whole, one after another.
std::string everyFileUnder(const std::filesystem::path& folder) {
  std::string all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // The line break between files keeps the end of one and the start of the next from forming a
    // match together.
    if (entry.is_regular_file()) all += wren::testing::read_all(entry.path().string()) + "\n";
  }
  return all;
}

TEST_F(AssistantWindowTest, NoAnswerLetsTheKeyOutAndEachSaysWhatHappened) {
  const std::string key = "sk-never-shown-5150";
  using Answer = testing::ScriptedProvider::Answer;
  // `what` names the case in failure messages and is part of the prompt. `said` need only occur
  // somewhere in the shown reply, so an empty one always matches and leaves that case to the other
  // checks.
  struct Case {
    const char* what;
    Answer answer;
    std::string said;  // in the reply as shown
  };
  const std::string quoting = R"({"error":{"message":"Incorrect API key provided: )" + key + R"(."}})";
  // The cases run in this order in one conversation. The tool call comes last because it replaces
  // the whole note, which the cases before it must leave alone. Two expected texts end in "at ",
  // so what follows there is not compared.
  const std::vector<Case> cases = {
      {"a 400 that quotes the key", Answer::refusal(400, quoting),
       "**Error:** HTTP Error 400 Bad Request: Incorrect API key provided: [redacted]."},
      {"a 401 for the key sent", Answer::refusal(401, R"({"error":{"message":"bad key"}})"),
       "**Error:** The provider refused the API key. Check the key in Settings."},
      {"a 500", Answer::refusal(500, "boom"), "**Error:** HTTP Error 500 Internal Server Error: boom"},
      {"a stream cut without its end marker", Answer::cutShort({"Half an", " answer"}),
       "Half an answer\n\n**Error:** The answer from the AI provider at "},
      {"a stream that stops for 30 s", Answer::goingSilent({"Still"}, std::chrono::seconds(30)),
       "Still\n\n**Error:** No response from AI provider at "},
      {"a block that matches nothing", Answer::stream({"Done.", "\n<<<<\nnot in the note\n====\nx\n>>>>"}),
       kEditMatchedNothingNote},
      {"a tool-call edit",
       Answer::stream({R"(<tool_call>{"name":"edit","arguments":{"new_content":"whole new note"}}</tool_call>)"}),
       ""},
  };
  std::vector<Answer> answers;
  for (const auto& c : cases) answers.push_back(c.answer);
  // One more answer for the follow-up question, which makes the requests one more than the cases.
  answers.push_back(Answer::stream({"Fine."}));
  testing::ScriptedProvider provider(answers);

  ::setenv("WREN_LOG", "debug", 1);
  ::setenv("G_MESSAGES_DEBUG", "all", 1);
  // GLib's default writer sends debug and info messages to stdout. This moves them to stderr,
  // where the capture below gets them.
  g_log_writer_default_set_use_stderr(TRUE);
  wren::testing::TempDir logs;
  const std::string logFile = (logs.path() / "stderr.log").string();
  testing::CapturedStderr captured(logFile);

  app->connectKeychain(std::make_shared<testing::FakeKeychain>());
  useProvider("custom", provider.url());
  auto window = makeModel();
  settle();
  // The key is entered for a host, which must be the one in the provider's address for the
  // requests to carry it.
  aiKey().type("127.0.0.1", key);
  auto assistant = makeWindowAssistant(window, *app, main, workers);
  window->editorTextDidChange("old line\n");
  settle();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    assistant->send(std::string("about ") + c.what);
    // The silent stream pauses for 30 seconds, so a reply that ends within about 25 was given up
    // by the client and not finished by the provider.
    ASSERT_TRUE(waitFor([&] { return !assistant->isAiResponding(); }, 25));
    const std::string reply = assistant->chatMessages().back().content;
    // The stored reply can hold edit blocks and tool calls, so the checks use the text a reader
    // would see.
    const std::string shown = wrenfold_core::displayTextForAssistantMessage(reply);
    EXPECT_NE(shown.find(c.said), std::string::npos) << shown;
    EXPECT_EQ(shown.find("*(Applied changes)*"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(key), std::string::npos) << shown;
  }
  EXPECT_EQ(window->markdownText(), "whole new note") << "only the tool call changed the note";
  // The follow-up goes out with the failures already in the chat, which tests whether their text
  // returns to the provider.
  assistant->send("and now?");
  ASSERT_TRUE(waitFor([&] { return !assistant->isAiResponding(); }));
  settle();
  captured.restore();

  const auto received = provider.received();
  ASSERT_EQ(received.size(), cases.size() + 1);
  for (const auto& request : received) {
    EXPECT_EQ(request.authorization, "Bearer " + key) << "the provider it was entered for gets it";
    EXPECT_EQ(request.body.find(key), std::string::npos) << request.body;
    EXPECT_EQ(request.body.find("[redacted]"), std::string::npos) << "no failure is sent back";
  }
  // The redacted message is looked for first, so that not finding the key means something: the
  // chat was written and has been read. The log is checked the same way.
  const std::string saved = everyFileUnder(appData.path());
  EXPECT_NE(saved.find("Incorrect API key provided: [redacted]"), std::string::npos) << "the chat was saved";
  EXPECT_EQ(saved.find(key), std::string::npos) << "a saved file holds the key";
  const std::string logged = wren::testing::read_all(logFile);
  EXPECT_NE(logged.find("Incorrect API key provided"), std::string::npos) << "the failure was logged";
  EXPECT_EQ(logged.find(key), std::string::npos) << "the key reached the log";
}

}  // namespace
}  // namespace wren::app

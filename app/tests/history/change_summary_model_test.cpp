// The change summary against a provider on a loopback port, on the real core: tokens arrive in
// order and end the stream; Cancel stops waiting at once and nothing more is shown; a dismissed
// or superseded request shows nothing more; what the sheet shows follows error > text > typing >
// empty; a window without a workspace asks nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "history/change_summary_model.hpp"
#include "history/workspace_history_model.hpp"
#include "loopback_server.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The blank line ends the event. The token goes into the JSON unescaped, so it must not contain
// quotes or backslashes.
std::string tokenEvent(const std::string& token) {
  return "data: {\"choices\":[{\"delta\":{\"content\":\"" + token + "\"}}]}\n\n";
}

// Each test starts its own server first and then passes the address to SetUpWorkspace, which
// leaves `summary` ready to start and the hashes of the two versions in `older` and `newer`.
class ChangeSummaryTest : public ::testing::Test, protected testing::ViewModelFixture {
 protected:
  // A workspace whose one note has two versions; the provider is the loopback one at `url`.
  void SetUpWorkspace(const std::string& url) {
    auto prefs = app->core()->getPreferences();
    prefs.aiConfig.provider = "custom";
    prefs.aiConfig.endpoint = url;
    prefs.aiConfig.model = "the-model";
    app->core()->savePreferences(prefs);
    // Creates the note as an empty file, so that there is something to open.
    std::ofstream(notes.path() / "n.md") << "";
    window = makeModel();
    window->openWorkspace(notes.str());
    settle();
    window->openPath((notes.path() / "n.md").string());
    settle();
    // The texts differ and each save is settled before the next edit, so that two separate
    // versions are recorded.
    for (const char* text : {"first\n", "first\nsecond\n"}) {
      window->editorTextDidChange(text);
      window->save();
      settle();
    }
    auto history = WorkspaceHistoryModel::create(window, workers, main, app->workspaceRestored);
    history->loadWorkspaceHistory();
    // History loads in the background and reaches the model through the main queue, so the hashes
    // can be read only once both versions are there.
    drainUntil([&] { return history->history().size() == 2; });
    // The list is newest first.
    newer = history->history()[0].hash;
    older = history->history()[1].hash;
    summary = ChangeSummaryModel::create(window->session(), main);
  }
  // Runs the main queue until the condition holds. On a timeout the assertion ends only this
  // function, and the calling test carries on.
  void drainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      main.drain();
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(done());
  }
  // Always lasts the full span: showing that nothing arrives needs time in which it could have.
  void drainFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      main.drain();
      std::this_thread::sleep_for(1ms);
    }
  }

  std::shared_ptr<EditorViewModel> window;
  std::shared_ptr<ChangeSummaryModel> summary;
  std::string older, newer;
};

TEST_F(ChangeSummaryTest, TokensArriveInOrderAndTheSheetShowsTheRightThing) {
  wren::testing::LoopbackServer server;
  // The 20 ms pause spreads the tokens out, so they arrive as a stream and not all at once.
  wren::testing::serve_event_stream(server.server(), {tokenEvent("One"), tokenEvent(" line"), tokenEvent(" added."), "data: [DONE]\n\n"},
                     20ms);
  server.start();
  SetUpWorkspace(server.url("/v1/chat/completions"));
  EXPECT_EQ(summaryShown(*summary), SummaryShown::empty);
  ASSERT_TRUE(summary->start(older, newer, std::nullopt));
  EXPECT_TRUE(summary->isStreaming());
  // The main queue has not been drained since the start, so the sheet is still waiting.
  EXPECT_EQ(summaryShown(*summary), SummaryShown::typing) << "waiting for the first token";
  drainUntil([&] { return !summary->isStreaming(); });
  // Tokens are joined as they come; the spaces are part of the tokens.
  EXPECT_EQ(summary->summaryText(), "One line added.");
  EXPECT_FALSE(summary->errorMessage());
  EXPECT_EQ(summaryShown(*summary), SummaryShown::text);

  summary->reset();
  EXPECT_EQ(summary->summaryText(), "");
  EXPECT_EQ(summaryShown(*summary), SummaryShown::empty);
}

TEST_F(ChangeSummaryTest, AFailureShowsTheProvidersMessage) {
  wren::testing::LoopbackServer server;
  // A plain JSON error body with status 500 instead of a stream of events.
  wren::testing::serve_event_stream(server.server(), {"{\"error\":{\"message\":\"no\"}}"}, 0ms, 500);
  server.start();
  SetUpWorkspace(server.url("/v1/chat/completions"));
  ASSERT_TRUE(summary->start(older, std::nullopt, std::nullopt));
  drainUntil([&] { return !summary->isStreaming(); });
  ASSERT_TRUE(summary->errorMessage());
  EXPECT_FALSE(summary->errorMessage()->empty());
  EXPECT_EQ(summaryShown(*summary), SummaryShown::error);
}

TEST_F(ChangeSummaryTest, CancelStopsAtOnceAndLateTokensOfAnyEndedRequestAreDropped) {
  // This server keeps sending tokens until the client leaves, so only the model can end the
  // request.
  wren::testing::EndlessEventServer server;
  SetUpWorkspace(server.url());
  ASSERT_TRUE(summary->start(older, newer, std::nullopt));
  drainUntil([&] { return !summary->summaryText().empty(); });
  summary->cancel();
  EXPECT_FALSE(summary->isStreaming()) << "the sheet stops waiting before the core has";
  // Cancel keeps the text received so far, whereas reset clears it.
  const std::string shown = summary->summaryText();
  drainFor(200ms);
  EXPECT_EQ(summary->summaryText(), shown) << "nothing arrives after Cancel";
  EXPECT_TRUE(server.wait_for_client_to_leave()) << "the core ended the request";

  // A dismissed sheet's request, then one superseded by a newer request.
  server.forget_leaving();
  ASSERT_TRUE(summary->start(older, newer, std::nullopt));
  drainUntil([&] { return !summary->summaryText().empty(); });
  summary->reset();
  drainFor(100ms);
  EXPECT_EQ(summary->summaryText(), "") << "a dismissed request shows nothing more";
  ASSERT_TRUE(summary->start(older, std::nullopt, std::nullopt));
  // A new request starts from empty text, before its first token.
  EXPECT_EQ(summary->summaryText(), "");
  // Eight characters are two whole tokens of four.
  drainUntil([&] { return summary->summaryText().size() >= 8; });
  EXPECT_EQ(summary->summaryText().substr(0, 8), "moremore");
  // The stream has no end of its own, so the test stops it before everything is torn down.
  summary->cancel();
}

TEST_F(ChangeSummaryTest, AWindowWithoutAWorkspaceAsksNothing) {
  // No workspace is opened in this window, so start refuses whatever hash it is given, and the
  // sheet never begins to wait.
  auto lone = makeModel();
  auto model = ChangeSummaryModel::create(lone->session(), main);
  EXPECT_FALSE(model->start("a", std::nullopt, std::nullopt));
  EXPECT_FALSE(model->isStreaming());
  EXPECT_EQ(summaryShown(*model), SummaryShown::empty);
}

}  // namespace
}  // namespace wren::app

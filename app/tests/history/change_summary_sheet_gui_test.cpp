// The change summary sheet over a real window, against providers on loopback ports: it opens
// waiting with Cancel, shows the tokens as they come and drops Cancel at the end; Cancel stops at
// once; Done closes it and empties the model.
#include <gtest/gtest.h>

#include "document_window_fixture.hpp"
#include "git_fixture.hpp"
#include "history/gtk/change_summary_presenter.hpp"
#include "history/workspace_history_model.hpp"
#include "loopback_server.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;

// Builds one server-sent event in the chat-completions streaming shape; the blank line at its end
// is what closes the event. The token is pasted into the JSON unescaped, so pass plain text
// without quotes, backslashes or line breaks.
std::string tokenEvent(const std::string& token) {
  return "data: {\"choices\":[{\"delta\":{\"content\":\"" + token + "\"}}]}\n\n";
}

class ChangeSummarySheetGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() {
    wren::testing::isolate_git_config();
    startApplication("com.wrenfold.tests.changesummary");
  }
  // A window on a workspace whose note has two versions, asking the provider at `url`.
  void openOn(const std::string& url) {
    // The provider settings are saved before any summary is asked for, so the request made later
    // by summarise() goes to the test's own server.
    auto prefs = core->getPreferences();
    prefs.aiConfig.provider = "custom";
    prefs.aiConfig.endpoint = url;
    prefs.aiConfig.model = "the-model";
    core->savePreferences(prefs);
    const std::string note = notes.write("n.md", "");
    window = makeWindow(note, notes.str());
    window->present();
    ASSERT_TRUE(testing::spinUntil([&] { return window->editor().isReady() && !window->model()->documentWorkPending(); }));
    // Each save is waited for before the next edit, and each text differs from the one before (the
    // file starts empty), so the two saves leave two separate versions rather than one.
    for (const char* text : {"first\n", "first\nsecond\n"}) {
      window->model()->editorTextDidChange(text);
      bool done = false;
      window->model()->save([&](bool) { done = true; });
      ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    }
    auto history = WorkspaceHistoryModel::create(window->model(), workers, main, app->workspaceRestored);
    history->loadWorkspaceHistory();
    // The history is loaded asynchronously, so the hashes are read only once both versions are
    // listed. The list runs newest first: index 0 is "first\nsecond\n" and index 1 is "first\n".
    ASSERT_TRUE(testing::spinUntil([&] { return history->history().size() == 2; }));
    older = history->history()[1].hash;
    newer = history->history()[0].hash;
    presenter = std::make_unique<ChangeSummaryPresenter>(
        *window, ChangeSummaryModel::create(window->model()->session(), main), [] { return std::nullopt; });
  }
  // The presenter was built on a reference to the window, so it has to go first. The short spin
  // afterwards lets the main loop work off what closing left queued before the next test starts.
  void TearDown() override {
    presenter.reset();
    window.reset();
    testing::spinFor(50ms);
  }

  std::unique_ptr<DocumentWindow> window;
  std::unique_ptr<ChangeSummaryPresenter> presenter;
  std::string older, newer;
};

TEST_F(ChangeSummarySheetGui, TheSheetWaitsThenShowsTheTokensAndDoneEmptiesIt) {
  wren::testing::LoopbackServer server;
  wren::testing::serve_event_stream(server.server(), {tokenEvent("Added"), tokenEvent(" a line."), "data: [DONE]\n\n"},
                                    300ms);
  server.start();
  openOn(server.url("/v1/chat/completions"));
  presenter->summarise(older, newer);
  ChangeSummarySheet* sheet = presenter->sheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(testing::spinUntil([&] { return sheet->get_mapped(); }));
  EXPECT_TRUE(sheet->typing().get_visible()) << "waiting for the first token";
  EXPECT_TRUE(sheet->typing().isAnimating()) << "the dots bob while it waits";
  EXPECT_TRUE(sheet->cancelButton().get_visible());
  // The end marker carries no text: the two tokens "Added" and " a line." joined give exactly
  // "Added a line.", with the space coming from the second token.
  ASSERT_TRUE(testing::spinUntil([&] { return !presenter->model().isStreaming(); }));
  EXPECT_EQ(sheet->text().get_text().raw(), "Added a line.");
  EXPECT_TRUE(sheet->text().get_visible() && sheet->text().get_selectable());
  EXPECT_FALSE(sheet->typing().get_visible());
  EXPECT_FALSE(sheet->cancelButton().get_visible()) << "nothing left to cancel";

  sheet->doneButton().activate();
  // Closing takes turns of the main loop. The test asks the presenter again instead of using the
  // local `sheet` pointer, which may no longer be valid once Done has been pressed.
  EXPECT_TRUE(testing::spinUntil([&] { return presenter->sheet() == nullptr; }));
  EXPECT_EQ(presenter->model().summaryText(), "");
}

TEST_F(ChangeSummarySheetGui, CancelStopsAtOnce) {
  // This stream does not finish by itself, so when Cancel disappears below it is because of the
  // press and not because the summary came to its end.
  wren::testing::EndlessEventServer server;
  openOn(server.url());
  presenter->summarise(older, std::nullopt);
  ChangeSummarySheet* sheet = presenter->sheet();
  // Waiting for some text first makes sure the cancel lands in the middle of a running stream and
  // not before it has begun.
  ASSERT_TRUE(testing::spinUntil([&] { return !sheet->text().get_text().empty(); }));
  // Pressed as a click ends: GTK delays a keyboard activation by a quarter second.
  g_signal_emit_by_name(sheet->cancelButton().gobj(), "clicked");
  // No loop turn runs between the click and this check, so the button has to be hidden within the
  // click's own handler.
  EXPECT_FALSE(sheet->cancelButton().get_visible());
  // A copy of the text at the moment of cancelling; the loop then runs for 200 ms so that a token
  // still on its way would have the chance to show.
  const std::string shown = sheet->text().get_text();
  testing::spinFor(200ms);
  EXPECT_EQ(sheet->text().get_text().raw(), shown) << "no token shows after Cancel";
  EXPECT_TRUE(server.wait_for_client_to_leave());
}

}  // namespace
}  // namespace wren::app

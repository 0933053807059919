// The assistant as a user walks it, on the real core, the real keyring and a loopback provider:
// a prompt typed with real key events goes out with the key from the keyring, its tokens grow
// one bubble of the chat page in place, its edit changes the note and one undo in the editor
// takes it back; a second answer is stopped mid-stream. The key appears in no log line.
#include <adwaita.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "assistant/ai_key.hpp"
#include "assistant/ai_assistant_model.hpp"
#include "document/gtk/document_window.hpp"
#include "document_window_fixture.hpp"
#include "features.hpp"
#include "assistant/gtk/chat_web_view.hpp"
#include "captured_stderr.hpp"
#include "platform/secret_keychain.hpp"
#include "scripted_provider.hpp"
#include "support/glib_scheduler.hpp"
#include "support/main_queue.hpp"
#include "support/worker_queue.hpp"
#include "temp_dir.hpp"
#include "webkit_support.hpp"
#include "widget_lookup.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

const std::string kKey = "sk-e2e-7f3a9c-never-logged";

TEST(AssistantEndToEnd, AnAnswerStreamsInEditsTheNoteIsUndoneAndASecondIsStopped) {
  // As talkative as the logs get: the key must be in none of it.
  ::setenv("WREN_LOG", "debug", 1);
  ::setenv("G_MESSAGES_DEBUG", "all", 1);
  g_log_writer_default_set_use_stderr(TRUE);
  wren::testing::TempDir appData, notes, logs;
  const std::string logFile = (logs.path() / "stderr.log").string();
  testing::CapturedStderr captured(logFile);

  testing::startGtk();
  adw_init();
  auto application = Gtk::Application::create("com.wrenfold.tests.assistant", Gio::Application::Flags::NON_UNIQUE);
  application->register_application();

  auto keyring = std::make_shared<SecretKeychain>();
  ASSERT_TRUE(keyring->set(kKey, kAiKeyAccount, false));
  // The answer stops halfway until the test has seen it half shown, however slowly it streams.
  testing::ScriptedProvider::Answer answer = testing::ScriptedProvider::Answer::stream(
      {"Sure", ",", " I", " will", " change", " that", " line", " for", " you", " right", " now", ".",
       "\n<<<<\nold line\n====\nnew line\n>>>>"});
  answer.heldBefore = 6;
  testing::ScriptedProvider provider(std::vector<testing::ScriptedProvider::Answer>{answer},
                                     std::chrono::milliseconds(150));
  const std::string original = "# Plan\n\nold line\n";
  const std::string notePath = notes.write("Note.md", original);
  auto app = std::make_shared<AppModel>(appData.str());
  app->connectKeychain(keyring);
  auto core = app->core();
  auto prefs = core->getPreferences();
  // A provider of no preset: the key goes with every request (to loopback, which the core allows).
  prefs.aiConfig = {"e2e-provider", provider.url(), "e2e-model", std::nullopt};
  core->savePreferences(prefs);

  GlibScheduler scheduler;
  GlibMainQueue main;
  WorkerQueue workers{1};
  testing::installAppParts(*application, *app, scheduler, main, workers);
  auto shown = makeDocumentWindow(application, EditorServices{core, scheduler, main, workers, coreRenderer(core), *app}, notePath,
                                  notes.str());
  DocumentWindow& window = *shown;
  window.set_default_size(1200, 760);
  window.present();
  const auto editorText = [&] {
    return testing::evaluateToText(window.editor().webView(), "window.editor ? window.editor.getValue() : ''")
        .value_or("");
  };
  ASSERT_TRUE(testing::spinUntil([&] { return window.editor().isReady() && editorText() == original; }));

  window.activate_action("win.toggle-assistant");
  ASSERT_TRUE(testing::spinUntil([&] { return testing::findNamed(window, "rt.assistant.prompt") != nullptr; }));
  Gtk::Widget* prompt = testing::findNamed(window, "rt.assistant.prompt");
  ASSERT_TRUE(testing::spinUntil([&] { return prompt->get_width() > 0; }));
  ASSERT_TRUE(testing::focusAndClick(window, *prompt));
  ASSERT_TRUE(testing::spinUntil([&] { return prompt->has_focus(); }));
  ASSERT_TRUE(testing::xdotool({"type", "--delay", "20", "Change the old line"}));
  ASSERT_TRUE(testing::xdotool({"key", "Return"}));

  AiAssistantModel& assistant = *window.parts().find<AiAssistantModel>();
  ASSERT_TRUE(testing::spinUntil([&] { return assistant.isAiResponding(); }));
  const auto lastBubble = [&]() -> std::string {
    WebKitWebView* chat = ChatWebView::latest();
    if (!chat) return "";
    return testing::evaluateToText(chat, "(function () { var b = document.querySelectorAll('.bubble');"
                                         " return b.length ? b[b.length - 1].textContent.trim() : ''; })()")
        .value_or("");
  };
  // Tokens show while the answer streams, each growing the same bubble of the same page.
  ASSERT_TRUE(testing::spinUntil([&] { return lastBubble().find("Sure") != std::string::npos; })) << lastBubble();
  ASSERT_TRUE(testing::evaluateToText(ChatWebView::latest(), "window.__sameGrowingPage = true; 'marked'"));
  std::vector<std::string> seen{lastBubble()};
  const auto record = [&] {
    if (const std::string now = lastBubble(); now != seen.back()) seen.push_back(now);
  };
  ASSERT_TRUE(testing::spinUntil([&] {
    record();
    return seen.back().find("Sure, I will change that") != std::string::npos;
  })) << seen.back();
  EXPECT_TRUE(assistant.isAiResponding()) << "half an answer shows while it streams";
  provider.release();
  ASSERT_TRUE(testing::spinUntil([&] {
    record();
    return !assistant.isAiResponding();
  }));
  record();
  EXPECT_GE(seen.size(), 2u) << "the answer did not grow token by token";
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_TRUE(seen[i].starts_with(seen[i - 1]) || i + 1 == seen.size()) << "[" << seen[i - 1] << "] then [" << seen[i] << "]";
  EXPECT_EQ(testing::evaluateToText(ChatWebView::latest(), "String(window.__sameGrowingPage)"), "true")
      << "a token rebuilt the chat page";
  EXPECT_NE(lastBubble().find("Sure, I will change that line for you right now."), std::string::npos) << lastBubble();

  const std::string edited = "# Plan\n\nnew line\n";
  ASSERT_TRUE(testing::spinUntil([&] { return editorText() == edited; })) << editorText();
  EXPECT_EQ(window.model()->markdownText(), edited);
  const auto received = provider.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].authorization, "Bearer " + kKey);
  EXPECT_NE(received[0].body.find("Change the old line"), std::string::npos);

  // One undo in the editor takes the whole edit back.
  ASSERT_TRUE(testing::focusAndClick(window, window.editor().widget()));
  ASSERT_TRUE(testing::spinUntil([&] {
    return testing::evaluateToText(window.editor().webView(), "window.editor.hasTextFocus()") == "true";
  }));
  ASSERT_TRUE(testing::xdotool({"key", "ctrl+z"}));
  ASSERT_TRUE(testing::spinUntil([&] { return editorText() == original; })) << editorText();
  ASSERT_TRUE(testing::spinUntil([&] { return window.model()->markdownText() == original; }));

  // The second answer never ends by itself (the script is used up): Stop ends it mid-stream.
  ASSERT_TRUE(testing::focusAndClick(window, *prompt));
  ASSERT_TRUE(testing::spinUntil([&] { return prompt->has_focus(); }));
  ASSERT_TRUE(testing::xdotool({"type", "--delay", "20", "Go on"}));
  ASSERT_TRUE(testing::xdotool({"key", "Return"}));
  ASSERT_TRUE(testing::spinUntil([&] { return lastBubble().find("moremore") != std::string::npos; })) << lastBubble();
  Gtk::Widget* stop = testing::findNamed(window, "rt.assistant.stop");
  ASSERT_NE(stop, nullptr);
  ASSERT_TRUE(testing::focusAndClick(window, *stop));
  ASSERT_TRUE(testing::spinUntil([&] { return !assistant.isAiResponding(); }));
  EXPECT_TRUE(testing::spinUntil([&] { return provider.clientLeft(); }));
  EXPECT_TRUE(assistant.chatMessages().back().content.ends_with(kStoppedNote));
  ASSERT_TRUE(testing::spinUntil([&] { return lastBubble().find(kStoppedNote) != std::string::npos; })) << lastBubble();
  EXPECT_EQ(editorText(), original) << "a stopped answer edits nothing";

  captured.restore();
  const std::string logged = wren::testing::read_all(logFile);
  EXPECT_EQ(logged.find(kKey), std::string::npos) << "the key reached a log";
  EXPECT_EQ(logged.find(kKey.substr(3)), std::string::npos);
}

}  // namespace
}  // namespace wren::app

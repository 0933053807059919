// The assistant in a whole window on the real core and a loopback provider, driven with real key
// events: an edit asked for in one note lands nowhere once another note is open, and the reply
// says which note it was for; under the cairo renderer the chat panel shows exactly what a fresh
// paint of the same conversation shows, after a streamed answer and after New Chat.
#include <adwaita.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "assistant/ai_assistant_model.hpp"
#include "assistant/gtk/chat_web_view.hpp"
#include "document_window_fixture.hpp"
#include "scripted_provider.hpp"
#include "webkit_support.hpp"
#include "widget_lookup.hpp"
#include "x11_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

class AssistantWindowGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() {
    // The renderer the app picks on software GL, where stale bubbles were seen.
    ::setenv("GSK_RENDERER", "cairo", 1);
    startApplication("com.wrenfold.tests.assistantwindow");
  }
  ~AssistantWindowGui() override {
    if (window) window->destroy();
  }

  void open(const std::string& providerUrl, const std::string& note) {
    auto prefs = core->getPreferences();
    prefs.aiConfig = {"custom", providerUrl, "m", std::nullopt};
    core->savePreferences(prefs);
    window = makeWindow(note, notes.str());
    window->set_default_size(1100, 720);
    window->present();
    ASSERT_TRUE(testing::spinUntil([&] { return window->editor().isReady(); }));
    window->activate_action("win.toggle-assistant");
    ASSERT_TRUE(testing::spinUntil([&] {
      Gtk::Widget* prompt = testing::findNamed(*window, "rt.assistant.prompt");
      return prompt && prompt->get_width() > 0;
    }));
    assistant = window->parts().find<AiAssistantModel>();
  }
  // Types the prompt with real keys and sends it with Return.
  void ask(const std::string& prompt) {
    Gtk::Widget* field = testing::findNamed(*window, "rt.assistant.prompt");
    ASSERT_TRUE(testing::focusAndClick(*window, *field));
    ASSERT_TRUE(testing::spinUntil([&] { return field->has_focus(); }));
    ASSERT_TRUE(testing::xdotool({"type", "--delay", "15", prompt}));
    ASSERT_TRUE(testing::xdotool({"key", "Return"}));
    ASSERT_TRUE(testing::spinUntil([&] { return assistant->isAiResponding(); }));
  }
  std::string lastBubble() {
    WebKitWebView* chat = ChatWebView::latest();
    if (!chat) return "";
    return testing::evaluateToText(chat, "(function () { var b = document.querySelectorAll('.bubble');"
                                         " return b.length ? b[b.length - 1].textContent.trim() : ''; })()")
        .value_or("");
  }

  std::unique_ptr<DocumentWindow> window;
  AiAssistantModel* assistant = nullptr;
};

TEST_F(AssistantWindowGui, AnEditForTheNoteLeftChangesNoNoteAndTheReplySaysWhichItWasFor) {
  // The same line stands in both notes.
  const std::string math = notes.write("Math.md", "# Math\n\nold line\n");
  const std::string diagrams = notes.write("Diagrams.md", "# Diagrams\n\nold line\n");
  // The edit arrives only once the window shows the other note.
  auto answer = testing::ScriptedProvider::Answer::stream(
      {"Changing", " it", " now", ".", "\n<<<<\nold line\n====\nnew line\n>>>>"});
  answer.heldBefore = 4;
  testing::ScriptedProvider provider(std::vector{answer});
  open(provider.url(), math);
  g_signal_emit_by_name(testing::findNamed(*window, "rt.assistant.edit")->gobj(), "clicked");
  ask("Change the old line");
  ASSERT_TRUE(testing::spinUntil([&] { return lastBubble().find("Changing") != std::string::npos; }));

  bool opened = false;
  window->model()->navigate(diagrams, false, [&](bool done) { opened = done; });
  ASSERT_TRUE(testing::spinUntil([&] { return opened; }));
  provider.release();
  ASSERT_TRUE(testing::spinUntil([&] { return !assistant->isAiResponding(); }));
  testing::spinFor(std::chrono::milliseconds(300));

  EXPECT_EQ(window->model()->markdownText(), "# Diagrams\n\nold line\n") << "the note on screen is untouched";
  EXPECT_EQ(wren::testing::read_all(diagrams), "# Diagrams\n\nold line\n");
  EXPECT_EQ(wren::testing::read_all(math), "# Math\n\nold line\n") << "the note left is not edited behind the user's back";
  EXPECT_TRUE(assistant->chatMessages().back().content.ends_with(editForAnotherNoteNote("Math.md")));
  ASSERT_TRUE(testing::spinUntil([&] { return lastBubble().find("This edit was for Math.md") != std::string::npos; }))
      << lastBubble();
}

// The conversation area of the panel as the X server shows it, and how many of its pixels
// differ from the same area in `other` by more than a small tolerance (antialiasing may vary
// from one paint to the next by a level or two).
struct ConversationShot {
  testing::Screenshot shot;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static std::optional<ConversationShot> take(Gtk::Window& window, const std::string& name) {
    Gtk::Widget* area = testing::findNamed(window, "rt.assistant.empty")->get_parent();
    const auto from = testing::surfacePoint(*area, 0, 0);
    const auto to = testing::surfacePoint(*area, area->get_width(), area->get_height());
    auto shot = testing::Screenshot::take(window, (testing::screenshotFolder() / name).string());
    if (!from || !to || !shot) return std::nullopt;
    return ConversationShot{*shot, from->first, from->second, to->first, to->second};
  }
  int differingPixels(const ConversationShot& other) const {
    int differing = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (!shot.at(x, y).near(other.shot.at(x, y), 24)) ++differing;
    return differing;
  }
  int area() const { return (x1 - x0) * (y1 - y0); }
};

TEST_F(AssistantWindowGui, UnderCairoTheChatShowsWhatAFreshPaintShows) {
  const std::string note = notes.write("Note.md", "# Note\n");
  std::vector<std::string> answer;
  for (int i = 0; i < 24; ++i) answer.push_back(i % 6 == 5 ? "\n\n" : "word" + std::to_string(i) + " ");
  testing::ScriptedProvider provider(std::vector<std::vector<std::string>>{{"Short first answer."}, answer},
                                     std::chrono::milliseconds(60));
  open(provider.url(), note);
  ask("First question");
  ASSERT_TRUE(testing::spinUntil([&] { return !assistant->isAiResponding(); }));
  ask("Second question");
  ASSERT_TRUE(testing::spinUntil([&] { return !assistant->isAiResponding(); }));
  ASSERT_TRUE(testing::spinUntil([&] { return lastBubble().find("word22") != std::string::npos; }));
  testing::spinFor(std::chrono::milliseconds(500));

  const auto freshPaint = [&](const std::string& name, const std::function<bool()>& ready) {
    window->activate_action("win.toggle-assistant");
    EXPECT_TRUE(testing::spinUntil([&] { return testing::findNamed(*window, "rt.assistant") == nullptr; }));
    window->activate_action("win.toggle-assistant");
    EXPECT_TRUE(testing::spinUntil([&] {
      Gtk::Widget* panel = testing::findNamed(*window, "rt.assistant");
      return panel && panel->get_width() > 0 && ready();
    }));
    testing::spinFor(std::chrono::milliseconds(500));
    return ConversationShot::take(*window, name);
  };

  const auto streamed = ConversationShot::take(*window, "assistant-cairo-streamed.png");
  const auto streamedFresh = freshPaint("assistant-cairo-streamed-fresh.png",
                                        [&] { return lastBubble().find("word22") != std::string::npos; });
  ASSERT_TRUE(streamed && streamedFresh);
  EXPECT_LE(streamed->differingPixels(*streamedFresh), streamed->area() / 200) << "stale drawing after the answer";

  window->activate_action("win.new-chat");
  ASSERT_TRUE(testing::spinUntil([&] { return assistant->chatMessages().empty(); }));
  testing::spinFor(std::chrono::milliseconds(500));
  const auto cleared = ConversationShot::take(*window, "assistant-cairo-new-chat.png");
  const auto clearedFresh = freshPaint("assistant-cairo-new-chat-fresh.png", [] { return true; });
  ASSERT_TRUE(cleared && clearedFresh);
  EXPECT_LE(cleared->differingPixels(*clearedFresh), cleared->area() / 200) << "the old conversation shows through";
}

}  // namespace
}  // namespace wren::app

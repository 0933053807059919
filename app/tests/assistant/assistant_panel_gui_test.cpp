// The assistant panel on screen over a model with a recording backend: the empty state, what
// can be sent, the send button turning into Stop, the prompt history on the arrow keys, the
// session menu and the mode switch following the reply.
#include <adwaita.h>
#include <gtest/gtest.h>

#include "assistant/gtk/assistant_panel.hpp"
#include "ai_assistant_fakes.hpp"
#include "gtk_support.hpp"
#include "shell/app_model.hpp"
#include "support/main_queue.hpp"
#include "temp_dir.hpp"
#include "widget_lookup.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;

// Each test gets its own window, model and panel over a fake backend that records requests. No
// reply ends by itself: a test feeds it through `backend->last()`, stops it, or leaves it running,
// which keeps the responding state stable while the widgets are checked.
class AssistantPanelGui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::startGtk();
    adw_init();
  }
  // The members are already built when this body runs, so the panel can go straight into the
  // window. Mapping happens in the main loop, hence the wait before a test looks at the screen.
  AssistantPanelGui() {
    window.set_default_size(500, 700);
    window.set_child(panel);
    window.present();
    testing::spinUntil([&] { return panel.get_mapped(); });
  }
  // GTK keeps its own reference to a toplevel until it is destroyed. Doing that here, before the
  // members go, takes the window down while the panel and model still exist.
  ~AssistantPanelGui() override { window.destroy(); }

  // Looks the widget up afresh on each call, because the panel swaps some widgets, such as Send
  // for Stop, while a test runs.
  Gtk::Widget& named(const std::string& name) {
    Gtk::Widget* widget = testing::findNamed(window, name);
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  // Emits the signal directly, so the click needs neither pointer nor focus and does not depend on
  // the button being sensitive.
  void click(const std::string& name) { g_signal_emit_by_name(named(name).gobj(), "clicked"); }
  // The empty state is one page of a stack, so its parent tells which page shows: "empty" or
  // "chat". A parent that is no stack gives "".
  std::string shownConversation() {
    auto* stack = dynamic_cast<Gtk::Stack*>(named("rt.assistant.empty").get_parent());
    return stack ? std::string(stack->get_visible_child_name()) : "";
  }
  // The labels and buttons of the open session menu, in order.
  std::vector<std::string> sessionMenu() {
    std::vector<std::string> items;
    // New Chat sits in the same list as the saved chats, so its parent is the list to walk. The
    // menu need not be popped up for this.
    auto* list = named("rt.assistant.newChat").get_parent();
    for (Gtk::Widget* child = list->get_first_child(); child; child = child->get_next_sibling()) {
      if (auto* label = dynamic_cast<Gtk::Label*>(child)) items.push_back(label->get_text());
      if (auto* button = dynamic_cast<Gtk::Button*>(child)) {
        auto* row = button->get_child();
        auto* label = dynamic_cast<Gtk::Label*>(row->get_first_child());
        // The check mark, if there is one, is the row's last child. In a row holding only the
        // label, the cast gives null and the chat counts as unchecked.
        auto* mark = dynamic_cast<Gtk::Image*>(row->get_last_child());
        const bool checked = mark && mark->get_icon_name() == "object-select-symbolic";
        items.push_back(std::string(label->get_text()) + (checked ? " ✓" : ""));
      }
    }
    return items;
  }

  // The order of these members matters: each one is built after those it refers to and destroyed
  // before them, with the panel last in and first out.
  wren::testing::TempDir data;
  AppModel app{data.str()};
  PanelState panels;
  GlibMainQueue main;
  WorkerQueue workers{1};
  std::shared_ptr<testing::FakeBackend> backend = std::make_shared<testing::FakeBackend>();
  std::shared_ptr<testing::FakeDocument> document = std::make_shared<testing::FakeDocument>();
  std::shared_ptr<AiAssistantModel> model = AiAssistantModel::create({backend, document, main, workers});
  Gtk::Window window;
  // This renderer only wraps the text in a paragraph, so the panel is tested without the core's
  // Markdown conversion.
  AssistantPanel panel{model, {panels, app.appearance(), [](const std::string& m) { return "<p>" + m + "</p>"; },
                               [](const std::string&) {}, nullptr}};
};

TEST_F(AssistantPanelGui, OnlyAPromptWithTextSendsAndStopReplacesSendWhileTheReplyRuns) {
  EXPECT_EQ(shownConversation(), "empty");
  panel.setPromptText("   \n ");
  EXPECT_FALSE(named("rt.assistant.send").get_sensitive());
  // Submitting directly goes past the disabled button, which shows that blank text is refused by
  // the panel itself too.
  panel.submit();
  EXPECT_TRUE(backend->requests.empty());

  panel.setPromptText("  Summarise the note  ");
  EXPECT_TRUE(named("rt.assistant.send").get_sensitive());
  click("rt.assistant.send");
  ASSERT_EQ(backend->requests.size(), 1u);
  // Blanks at both ends are cut before sending, while those between the words stay.
  EXPECT_EQ(backend->requests[0].messages.back().content, "Summarise the note");
  EXPECT_EQ(panel.promptText(), "");
  EXPECT_EQ(shownConversation(), "chat");
  EXPECT_FALSE(named("rt.assistant.prompt").get_sensitive());
  click("rt.assistant.stop");
  EXPECT_FALSE(model->isAiResponding());
  // No token had come when Stop was clicked, so the note is the whole content of the reply.
  EXPECT_EQ(model->chatMessages().back().content, kStoppedNote);
  EXPECT_NE(testing::findNamed(window, "rt.assistant.send"), nullptr);
  EXPECT_TRUE(named("rt.assistant.prompt").get_sensitive());
}

TEST_F(AssistantPanelGui, TheArrowKeysWalkThePromptHistory) {
  for (const char* prompt : {"first", "second"}) {
    panel.setPromptText(prompt);
    panel.submit();
    // Ends the unanswered reply, so the next prompt starts from an idle model.
    model->stop();
  }
  Gtk::Widget& prompt = named("rt.assistant.prompt");
  ASSERT_TRUE(prompt.grab_focus());
  // xdotool's keys go to whichever X window has the focus, so the widget's focus inside GTK is not
  // enough.
  ASSERT_TRUE(testing::xdotool({"windowfocus", "--sync", testing::xWindowId(window)}));
  ASSERT_TRUE(testing::xdotool({"type", "draft"}));
  ASSERT_TRUE(testing::spinUntil([&] { return panel.promptText() == "draft"; }));
  // The key reaches GTK some time after xdotool returns, so the result is awaited rather than read
  // at once.
  const auto press = [&](const char* key, const std::string& expected) {
    EXPECT_TRUE(testing::xdotool({"key", key}));
    EXPECT_TRUE(testing::spinUntil([&] { return panel.promptText() == expected; }, std::chrono::seconds(5)))
        << key << " gave '" << panel.promptText() << "', not '" << expected << "'";
  };
  // From the unsent "draft", Up gives "second", then "first", and stays there at the oldest entry.
  // Down goes back through "second" and ends at "draft", which the walk must therefore have kept.
  press("Up", "second");
  press("Up", "first");
  press("Up", "first");
  press("Down", "second");
  press("Down", "draft");
}

TEST_F(AssistantPanelGui, TheSessionMenuListsSavedChatsAndNewChatEmptiesThePanel) {
  EXPECT_EQ(sessionMenu(), (std::vector<std::string>{"New Chat", "No past chats"}));
  panel.setPromptText("A question");
  panel.submit();
  // Completing the reply is what gets the chat listed. The list is filled later, hence the wait.
  backend->last().onComplete();
  ASSERT_TRUE(testing::spinUntil([&] { return model->chatSessions().size() == 1; }));
  EXPECT_EQ(sessionMenu(), (std::vector<std::string>{"New Chat", "A question ✓"}));
  click("rt.assistant.newChat");
  EXPECT_EQ(shownConversation(), "empty");
  // The chat stays listed but loses its mark, since the new, empty chat is now the current one.
  EXPECT_EQ(sessionMenu(), (std::vector<std::string>{"New Chat", "A question"}));
}

TEST_F(AssistantPanelGui, TheModeSwitchFollowsTheReplyAndTheUser) {
  auto& plan = dynamic_cast<Gtk::ToggleButton&>(named("rt.assistant.plan"));
  auto& edit = dynamic_cast<Gtk::ToggleButton&>(named("rt.assistant.edit"));
  EXPECT_TRUE(plan.get_active());
  panel.setPromptText("Go ahead");
  panel.submit();
  // The tag switches the mode while the reply is still running, without waiting for its
  // completion.
  backend->last().onToken("<switch_mode>EXECUTION</switch_mode>");
  ASSERT_TRUE(testing::spinUntil([&] { return edit.get_active(); }));
  EXPECT_FALSE(plan.get_active());
  model->stop();
  plan.set_active(true);
  EXPECT_TRUE(model->isPlanningMode());
}

TEST_F(AssistantPanelGui, APanelBuiltAfreshShowsTheModeTheModelHolds) {
  click("rt.assistant.edit");
  ASSERT_FALSE(model->isPlanningMode());
  // Hiding and showing the panel builds it anew over the same model.
  window.unset_child();
  // The first panel still exists but is out of the window, so `named` finds only the widgets of
  // this one.
  AssistantPanel again{model, {panels, app.appearance(), [](const std::string& m) { return m; }, [](const std::string&) {},
                               nullptr}};
  window.set_child(again);
  ASSERT_TRUE(testing::spinUntil([&] { return again.get_mapped(); }));
  EXPECT_FALSE(model->isPlanningMode());
  EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton&>(named("rt.assistant.edit")).get_active());
  EXPECT_FALSE(dynamic_cast<Gtk::ToggleButton&>(named("rt.assistant.plan")).get_active());
  // `again` is a local and dies before the fixture's window, so it is taken out first.
  window.unset_child();
}

TEST_F(AssistantPanelGui, TheSessionMenuListsChatsAnotherWindowSavedWhenItOpens) {
  // Set after the model and panel were built, so the chat can appear only through a later read,
  // which opening the menu starts.
  backend->listed = {{"other-id", "Saved elsewhere", 5}};
  EXPECT_EQ(sessionMenu(), (std::vector<std::string>{"New Chat", "No past chats"})) << "not read yet";
  auto& sessions = dynamic_cast<Gtk::MenuButton&>(named("rt.assistant.sessions"));
  sessions.popup();
  ASSERT_TRUE(testing::spinUntil([&] { return sessionMenu().size() == 2 && sessionMenu()[1] == "Saved elsewhere"; }))
      << sessionMenu().back();
  sessions.popdown();
}

TEST_F(AssistantPanelGui, ThePlaceholderShowsWhileThePromptIsEmpty) {
  Gtk::Widget& placeholder = named("rt.assistant.placeholder");
  EXPECT_EQ(dynamic_cast<Gtk::Label&>(placeholder).get_text(), "Ask anything...");
  EXPECT_TRUE(placeholder.get_visible());
  // Visible is only the widget's own flag; mapped means it is really shown.
  ASSERT_TRUE(testing::spinUntil([&] { return placeholder.get_mapped(); })) << "on screen, over the prompt field";
  panel.setPromptText("a");
  EXPECT_FALSE(placeholder.get_visible());
  panel.setPromptText("");
  EXPECT_TRUE(placeholder.get_visible());
}

}  // namespace
}  // namespace wren::app

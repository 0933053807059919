/*
 * Runs a real EditorWindow under GTK to check that closing with unsaved changes goes through an
 * actual dialog to the document commands, and that window actions have their shortcuts and switch
 * the panes. Each test gets a fresh window attached to a RecordingCommands, whose flags set what
 * the window is told and whose list shows what it asked for; the suite shares one application.
 * Dialogs and windows change as the main loop runs, so the tests spin until a condition holds
 * before going on.
 */
#include <adwaita.h>
#include <gtest/gtest.h>

#include "dialog_support.hpp"

#include "shell/gtk/wrenfold_application.hpp"
#include "gtk_support.hpp"
#include "shell/gtk/editor_window.hpp"
#include "document/gtk/gtk_document_asker.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;

// Calls done before returning, so a command's outcome is known at once. Opening and saving as
// leave dirty alone; a new document or a successful save clears it.
struct RecordingCommands : DocumentCommands {
  void newDocument(CommandDone done) override {
    calls.push_back("new");
    dirty = false;
    if (done) done(true);
  }
  void openPath(const std::string& path, CommandDone done) override {
    calls.push_back("open " + path);
    if (done) done(true);
  }
  void openWorkspace(const std::string& folder) override { calls.push_back("workspace " + folder); }
  void save(CommandDone done) override {
    calls.push_back("save");
    if (saveSucceeds) dirty = false;
    if (done) done(saveSucceeds);
  }
  void saveAs(const std::string& path, CommandDone done) override {
    calls.push_back("saveAs " + path);
    if (done) done(true);
  }
  bool hasUnsavedChanges() override { return dirty; }
  bool isUntitled() override { return untitled; }
  std::string documentFileName() override { return untitled ? "Untitled" : "a.md"; }

  std::vector<std::string> calls;
  // Dirty from the start, so closing has something to ask about without an edit first.
  bool dirty = true;
  bool untitled = false;
  bool saveSucceeds = true;
};

class EditorWindowGui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::startGtk();
    adw_init();
    application = Gtk::Application::create("com.wrenfold.tests.window", Gio::Application::Flags::NON_UNIQUE);
    // Registering emits startup without entering run(); GTK wants that done before windows are
    // added to the application.
    application->register_application();
    installAccelerators(*application);
  }
  void SetUp() override {
    window = new EditorWindow(application);
    asker = std::make_unique<GtkDocumentAsker>(*window);
    commands = std::make_shared<RecordingCommands>();
    window->attach(commands, *asker);
    window->installActions();
    window->present();
    ASSERT_TRUE(testing::spinUntil([&] { return window->get_mapped(); }));
  }
  void TearDown() override {
    // A failed ASSERT can leave a test with its dialog still open.
    if (auto* dialog = testing::openDialog()) gtk_window_destroy(GTK_WINDOW(dialog));
    delete window;
  }

  // A failed ASSERT in here returns from this helper alone; the calling test carries on.
  void answer(const char* response) {
    ASSERT_TRUE(testing::spinUntil([] { return testing::openDialog() != nullptr; }));
    // As a click on the button does: answer, then close.
    AdwMessageDialog* dialog = testing::openDialog();
    adw_message_dialog_response(dialog, response);
    gtk_window_close(GTK_WINDOW(dialog));
    // Until the old dialog is gone, a following answer() could find it instead of the new one.
    ASSERT_TRUE(testing::spinUntil([] { return testing::openDialog() == nullptr; }, 2s));
  }

  static inline Glib::RefPtr<Gtk::Application> application;
  EditorWindow* window = nullptr;
  std::unique_ptr<GtkDocumentAsker> asker;
  std::shared_ptr<RecordingCommands> commands;
};

// The decisions themselves are unit-tested with scripted answers (leave_document_test); this
// shows the real dialog, its texts, and that its answers reach them.
TEST_F(EditorWindowGui, ClosingADirtyDocumentAsksInADialog) {
  window->close();
  ASSERT_TRUE(testing::spinUntil([] { return testing::openDialog() != nullptr; }));
  EXPECT_STREQ(adw_message_dialog_get_heading(testing::openDialog()), "Save Changes?");
  EXPECT_STREQ(adw_message_dialog_get_response_label(testing::openDialog(), "discard"), "Don't Save");
  EXPECT_STREQ(adw_message_dialog_get_response_label(testing::openDialog(), "save"), "Save");
  answer("cancel");
  // Staying open gives no signal to wait for, so a wrong close gets time to happen.
  testing::spinFor(200ms);
  EXPECT_TRUE(window->get_visible());
  EXPECT_TRUE(commands->calls.empty());

  // Cancel ran no command, so the document is still dirty and closing asks again.
  window->close();
  answer("save");
  EXPECT_TRUE(testing::spinUntil([&] { return !window->get_visible(); }));
  EXPECT_EQ(commands->calls, (std::vector<std::string>{"save"}));
}

TEST_F(EditorWindowGui, ActionsHaveCtrlAcceleratorsAndTheViewModeSwitchesPanes) {
  // The part after "::" is the action's string target, so Ctrl+3 belongs to split alone.
  // Accelerators are compared as text, so modifier order counts.
  for (const auto& [action, accel] : std::vector<std::pair<std::string, std::string>>{
           {"win.new", "<Control>n"}, {"win.open", "<Control>o"}, {"win.save", "<Control>s"},
           {"win.save-as", "<Shift><Control>s"}, {"win.view-mode::split", "<Control>3"}}) {
    auto accels = application->get_accels_for_action(action);
    ASSERT_EQ(accels.size(), 1u) << action;
    EXPECT_EQ(std::string(accels[0]), accel);
  }
  window->activate_action("win.view-mode", Glib::Variant<Glib::ustring>::create("split"));
  EXPECT_EQ(window->panels().viewMode(), PanelState::split);
  window->activate_action("win.view-mode", Glib::Variant<Glib::ustring>::create("preview"));
  EXPECT_EQ(window->panels().viewMode(), PanelState::previewOnly);
  // The mode set elsewhere (a menu, a test) shows in the action's state, so the switcher follows.
  window->panels().setViewMode(PanelState::editorOnly);
  auto state = window->lookup_action("view-mode")->get_state_variant();
  // The last activation left "preview", so "editor" can come only from the setViewMode call.
  EXPECT_EQ(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(state).get(), "editor");
}

}  // namespace
}  // namespace wren::app

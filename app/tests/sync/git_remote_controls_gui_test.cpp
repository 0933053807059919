// The advanced sync section with the git remote form in a plain window, over a model whose core
// scripts only the network: the group opens with the window's flag both ways, typed fields reach
// the model, and the form follows what Save and a sync report.
#include <gtest/gtest.h>

#include "dialog_support.hpp"
#include "gtk_support.hpp"
#include "sync/gtk/advanced_sync_section.hpp"
#include "sync_model_fixture.hpp"
#include "widget_lookup.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

using wrenfold_core::SyncState;

class GitRemoteControlsGui : public ::testing::Test, public testing::SyncModelFixture {
 protected:
  // GoogleTest runs this before it constructs the first fixture object, which matters because the
  // fixture holds a Gtk::Window as a member and GTK must be running by then.
  static void SetUpTestSuite() {
    testing::startGtk();
    adw_init();
  }
  void SetUp() override {
    model->setWorkspaceRoot(workspace.str());
    // The section is managed, so the window owns it once it is set as the child, and the raw
    // pointer is good for as long as the window lives.
    section = Gtk::make_managed<AdvancedSyncSection>(*model, true, panels);
    window.set_default_size(560, 720);
    window.set_child(*section);
    window.present();
    ASSERT_TRUE(testing::spinUntil([&] { return window.get_mapped(); }));
  }
  // The cast gives null both for a missing name and for a widget of another type. Either way it
  // throws, which ends the test instead of dereferencing null.
  template <class W = Gtk::Widget>
  W& part(const char* name) {
    auto* found = dynamic_cast<W*>(testing::findNamed(*section, name));
    if (!found) throw std::runtime_error(std::string("no widget named ") + name);
    return *found;
  }
  // Mapped, not just visible: a row inside a collapsed expander can keep its visible property set
  // while nothing of it is on screen.
  bool shown(const char* name) { return part(name).get_mapped(); }
  void open() {
    panels.setExpandGitRemoteSettings(true);
    ASSERT_TRUE(testing::spinUntil([&] { return shown(git_remote_controls_names::kUrl); }));
  }
  GtkWidget* expander() { return GTK_WIDGET(part(AdvancedSyncSection::kExpander).gobj()); }
  // Waits until the target has been given a width, since a click needs a place to land. The
  // pointer is first sent to the window's corner, so each click starts from the same spot, and the
  // first step that fails makes the result false.
  bool click(const char* name) {
    Gtk::Widget& target = part(name);
    return testing::spinUntil([&] { return target.get_width() > 0; }) &&
           testing::xdotool({"mousemove", "--window", testing::xWindowId(window), "0", "0"}) &&
           testing::focusAndClick(window, target);
  }
  // The model's results arrive through the fixture's own queue, which moves when it is drained
  // here. Once the model is idle, the GTK loop gets 50 ms more to bring the widgets up to date.
  void runToEnd() {
    ASSERT_TRUE(testing::spinUntil([&] {
      main.drain();
      return !model->isBusy();
    }));
    testing::spinFor(std::chrono::milliseconds(50));
  }

  // Members are destroyed in reverse order, so the window and the section inside it go before the
  // panels and the model they hold references to. Keep the window below both.
  std::shared_ptr<SyncModel> model = makeModel();
  PanelState panels;
  Gtk::Window window;
  AdvancedSyncSection* section = nullptr;  // owned by the window
};

TEST_F(GitRemoteControlsGui, TheGroupOpensWithTheWindowsFlagAndClosingItByHandClearsIt) {
  EXPECT_FALSE(adw_expander_row_get_expanded(ADW_EXPANDER_ROW(expander())));
  EXPECT_FALSE(shown(git_remote_controls_names::kUrl)) << "collapsed, the group shows only its title";
  panels.setExpandGitRemoteSettings(true);
  // Checked without turning the loop: the row must follow the flag within the call that sets it.
  // Mapping its children takes a few turns, hence the wait on the next line.
  EXPECT_TRUE(adw_expander_row_get_expanded(ADW_EXPANDER_ROW(expander())));
  ASSERT_TRUE(testing::spinUntil([&] { return shown(git_remote_controls_names::kUrl); }));
  adw_expander_row_set_expanded(ADW_EXPANDER_ROW(expander()), FALSE);  // as a click on the title does
  EXPECT_FALSE(panels.expandGitRemoteSettings());

  panels.setExpandGitRemoteSettings(true);
  // The flag is still set here, so this shows that a missing workspace wins over an open group.
  section->setHasWorkspace(false);
  EXPECT_FALSE(section->get_visible()) << "nothing of the section without a workspace, open or not";
}

TEST_F(GitRemoteControlsGui, TypedFieldsAreSavedAndTheFormShowsTheSavedToken) {
  open();
  EXPECT_EQ(part<Gtk::Label>("rt.gitSync.status.text").get_text(), "No remote configured");
  EXPECT_FALSE(shown(git_remote_controls_names::kDisconnect)) << "nothing to disconnect";
  EXPECT_FALSE(part(git_remote_controls_names::kSave).get_sensitive());
  part<Gtk::Entry>(git_remote_controls_names::kUrl).set_text(kUrl);
  part<Gtk::Entry>(git_remote_controls_names::kUsername).set_text("ada");
  part<Gtk::PasswordEntry>(git_remote_controls_names::kToken).set_text("tok-typed");
  // The draft must hold the text as soon as it is typed, before Save is pressed.
  EXPECT_EQ(model->tokenDraft(), "tok-typed");
  EXPECT_FALSE(part(git_remote_controls_names::kTest).get_sensitive()) << "a typed token is not a saved one";
  ASSERT_TRUE(click(git_remote_controls_names::kSave));
  // The click travels through the X server and is handled in a later turn of the loop, so its
  // effect is waited for before anything is compared.
  ASSERT_TRUE(testing::spinUntil([&] { return model->hasStoredToken(); }));
  EXPECT_EQ(keychain.items.at(account()).first, "tok-typed");
  // After a save the field is emptied, and the placeholder is what tells the user that a token
  // exists.
  EXPECT_EQ(part<Gtk::PasswordEntry>(git_remote_controls_names::kToken).get_text(), "");
  EXPECT_EQ(part<Gtk::PasswordEntry>(git_remote_controls_names::kToken).property_placeholder_text().get_value(),
            "Token saved \u2014 type to replace");
  EXPECT_TRUE(shown(git_remote_controls_names::kSuccess));
  EXPECT_EQ(part<Gtk::Label>("rt.gitSync.status.text").get_text(), "Not synced yet");
  EXPECT_TRUE(shown(git_remote_controls_names::kDisconnect));
  EXPECT_TRUE(part(git_remote_controls_names::kTest).get_sensitive());

  // Disconnecting asks first; nothing goes before the answer.
  ASSERT_TRUE(click(git_remote_controls_names::kDisconnect));
  ASSERT_TRUE(testing::spinUntil([] { return testing::openDialog() != nullptr; }));
  // With the dialog open and unanswered the token must still be there; it goes after the answer
  // "confirm".
  EXPECT_TRUE(model->hasStoredToken());
  ASSERT_TRUE(testing::answerDialog("confirm"));
  EXPECT_TRUE(testing::spinUntil([&] { return !model->hasStoredToken(); }));
  EXPECT_EQ(keychain.items.count(account()), 0u);
}

TEST_F(GitRemoteControlsGui, ASyncShowsItsPullLineAndAnErrorHidesTheSuccess) {
  // SetUp has already given the model its root. The remote and token are put straight into the
  // core and the keychain behind its back, so the root is set once more for the model to read
  // them.
  core->setSyncRemote(workspace.str(), kUrl, "ada");
  keychain.items[account()] = {"tok", false};
  model->setWorkspaceRoot(workspace.str());
  open();
  core->pullResult = {SyncState::inSync, {"a.md", "b.md", "c.md"}, {}, {}};
  model->syncNow();
  // The queue hasn't been drained yet, so the run can't have reported its end and the form must
  // look busy.
  EXPECT_TRUE(shown(git_remote_controls_names::kProgress));
  EXPECT_FALSE(part(git_remote_controls_names::kTest).get_sensitive());
  runToEnd();
  EXPECT_TRUE(shown(git_remote_controls_names::kSuccess));
  EXPECT_EQ(part<Gtk::Label>(git_remote_controls_names::kPulled).get_text(), "3 notes updated");

  // The failure is scripted for the push alone. The test fetch below doesn't push and succeeds,
  // while the sync after it pushes and fails.
  core->pushFailure = testing::syncFailure(wrenfold_core::SyncError::authFailed);
  ASSERT_TRUE(click(git_remote_controls_names::kTest));  // a test fetch, which succeeds
  // Wait for the run to begin before waiting for its end. The click is handled later, so runToEnd
  // could otherwise find the model still idle and return before anything had started.
  ASSERT_TRUE(testing::spinUntil([&] { return model->isBusy(); }));
  runToEnd();
  // A success is showing at this point, so the later check that it is hidden tests a real change
  // from one result to the other.
  EXPECT_EQ(model->successMessage(), SyncModel::kConnectedMessage);
  model->syncNow();
  runToEnd();
  EXPECT_TRUE(shown(git_remote_controls_names::kError));
  EXPECT_FALSE(shown(git_remote_controls_names::kSuccess));
  EXPECT_EQ(part<Gtk::Label>(git_remote_controls_names::kError).get_text().raw(),
            core->describeSyncError(wrenfold_core::SyncError::authFailed, ""));
}

}  // namespace
}  // namespace wren::app

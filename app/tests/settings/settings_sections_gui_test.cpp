// The settings' sections and tabs over a real window, core and an in-memory keyring, under X:
// encrypting asks first and Escape, Cancel or the window's close enable nothing, while Return
// enables once the sheet has gone, the recovery code then standing over the settings; the
// banner's "Open Sync Settings" opens the General tab with the git remote unfolded; the
// Publishing tab adds, marks, edits and deletes profiles, a refused one keeping its form open;
// and the publish sheet's "Settings..." opens that tab.
#include <adwaita.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dialog_support.hpp"
#include "document_window_fixture.hpp"
#include "encryption/gtk/recovery_code_unlock_view.hpp"
#include "encryption/gtk/recovery_code_view.hpp"
#include "encryption_workspace.hpp"
#include "fake_keychain.hpp"
#include "history/version_history_model.hpp"
#include "history/workspace_history_model.hpp"
#include "publishing/gtk/publish_sheet.hpp"
#include "publishing/publishing_model.hpp"
#include "encryption/gtk/encryption_section.hpp"
#include "publishing/gtk/publishing_page.hpp"
#include "settings/gtk/settings_window.hpp"
#include "sync/gtk/advanced_sync_section.hpp"
#include "sync/gtk/git_remote_banners.hpp"
#include "sync/gtk/git_remote_sync_install.hpp"
#include "sync/gtk/sync_toolbar_button.hpp"
#include "widget_lookup.hpp"
#include "x11_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::namedIn;
using testing::shownToplevel;

// A name that is not found counts as not shown, so a false result covers both a hidden widget and
// one that was never built. gtk_widget_is_visible reads the visible flags of the widget and its
// ancestors, not whether it is mapped, so a widget on a settings tab that is not selected still
// counts as shown.
bool shown(GtkWindow* root, const std::string& name) {
  GtkWidget* widget = namedIn(root, name);
  return widget && gtk_widget_is_visible(widget);
}

// Gives an empty string for a missing widget and for one that is not a label, so a test that
// expects empty text has to check separately that the label exists.
std::string labelText(GtkWindow* root, const std::string& name) {
  GtkWidget* widget = namedIn(root, name);
  return widget && GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget)) : "";
}

// Emitting "clicked" by name runs the handlers even on an insensitive button, so the sensitivity
// check is what makes this stand for a real click. A failed ASSERT returns from this helper only;
// the calling test goes on.
void click(GtkWindow* root, const std::string& name) {
  GtkWidget* button = namedIn(root, name);
  ASSERT_TRUE(button) << name;
  ASSERT_TRUE(gtk_widget_is_sensitive(button)) << name;
  g_signal_emit_by_name(button, "clicked");
}

// The page name may be null, and building a std::string from null is undefined, hence the fallback
// to an empty string.
std::string visiblePageOf(GtkWindow* settings) {
  const char* name = adw_preferences_window_get_visible_page_name(ADW_PREFERENCES_WINDOW(settings));
  return name ? name : "";
}

class SettingsSectionsGui : public testing::DocumentWindowFixture {
 protected:
  // Runs once before the suite's first test, whereas the constructor below runs again for each
  // test.
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.settingssections"); }
  // The keyring is connected before any window exists, so the keys that a window's models store
  // later land in the map the tests read.
  SettingsSectionsGui() {
    app->connectKeychain(keychain);
    addSettingsAction(handlers, *application, *app);
    handlers.install(*application, "app");
  }
  // A failed ASSERT leaves a test early, so the settings window may still be up here. It goes
  // first, then the document window, and the short spin lets the main loop finish what their
  // closing queued while the handlers and keyring still exist.
  ~SettingsSectionsGui() override {
    if (GtkWindow* settings = shownToplevel(settings_names::kWindow)) gtk_window_destroy(settings);
    window.reset();
    testing::spinFor(50ms);
  }

  // Without a file the window opens on the folder alone. Presenting only asks for the window, so
  // the helper waits until it is mapped.
  void openWindow(const fs::path& folder, const std::optional<std::string>& file) {
    window = makeWindow(file, folder.string());
    window->set_default_size(900, 600);
    window->present();
    ASSERT_TRUE(testing::spinUntil([&] { return window->get_mapped(); }));
  }
  // The tab is written to the panel state before the window is shown, because that state decides
  // the page it opens on. Needs openWindow() first, since it dereferences `window`.
  GtkWindow* openSettings(PanelState::SettingsTab tab) {
    window->panels().setSettingsTab(tab);
    GtkWindow* settings = showSettingsWindow(*application, *app);
    EXPECT_TRUE(testing::spinUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(settings)); }));
    return settings;
  }
  // On a timeout this records a failure and returns null without ending the test, which is why
  // callers assert the result before using it.
  GtkWindow* awaitToplevel(const char* name) {
    GtkWindow* found = nullptr;
    EXPECT_TRUE(testing::spinUntil([&] { return (found = shownToplevel(name)) != nullptr; })) << name;
    return found;
  }
  // Gives the sheet the keyboard and presses `key` on it, as the user would.
  void press(GtkWindow* sheet, const char* key) {
    // The key goes to whichever X window holds the focus, so the order matters: an unmapped window
    // cannot take the focus, and until GTK reports the sheet active the key could still reach the
    // window beneath it.
    ASSERT_TRUE(testing::spinUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(sheet)); }));
    ASSERT_TRUE(testing::xdotool({"windowfocus", "--sync", testing::xWindowId(*Glib::wrap(sheet))}));
    ASSERT_TRUE(testing::spinUntil([&] { return gtk_window_is_active(sheet); }));
    ASSERT_TRUE(testing::xtestKey(key));
  }

  // Keeps a picture of `window` once it has painted twice since it was asked for (the X server
  // holds the frame before until then) and shows the light theme's background.
  void keepPicture(GtkWindow* window, const char* file) {
    const auto picture = testing::screenshotFolder() / file;
    // Counting starts when the handler is connected, so paints from before the request do not
    // count.
    int paints = 0;
    // A widget has a frame clock only once it is realized, so the window must be on screen before
    // this is called.
    GdkFrameClock* frames = gtk_widget_get_frame_clock(GTK_WIDGET(window));
    ASSERT_TRUE(frames);
    // The handler writes to a local through a raw pointer, so it has to be disconnected before
    // this function returns. Nothing between here and the disconnect leaves early.
    const gulong painted = g_signal_connect(frames, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer count) {
                                              ++*static_cast<int*>(count);
                                            }),
                                            &paints);
    const bool kept = testing::spinUntil([&] {
      if (paints < 2) {
        // An idle window paints no new frames, so without a queued draw the count might never
        // reach two.
        gtk_widget_queue_draw(GTK_WIDGET(window));
        return false;
      }
      const auto shot = testing::Screenshot::take(*Glib::wrap(window), picture.string());
      // Reads one pixel near the top left corner. A dark one makes the poll try again instead of
      // keeping the picture.
      return shot && !testing::looksDark(shot->at(4, 4));
    });
    g_signal_handler_disconnect(frames, painted);
    EXPECT_TRUE(kept) << picture;
  }
  // Counts by the account name's prefix, so other secrets in the same keyring, such as the
  // publishing keys, do not disturb the expected 0 and 1.
  size_t encryptionKeys() const {
    return std::count_if(keychain->items.begin(), keychain->items.end(),
                         [](const auto& item) { return item.first.starts_with("encryption-key-"); });
  }

  // Made by its initialiser, so it exists before the constructor's body connects it.
  std::shared_ptr<testing::FakeKeychain> keychain = std::make_shared<testing::FakeKeychain>();
  ActionHandlers handlers;
  // Held by the fixture, not by the test, so that the destructor can choose when it goes relative
  // to the settings window.
  std::unique_ptr<DocumentWindow> window;
};

TEST_F(SettingsSectionsGui, EncryptingAsksFirstAndOnlyAConfirmationThatHasGoneEnables) {
  // canonical() fails on a path that does not exist, so it resolves the notes folder alone and
  // "vault" is appended afterwards. The same spelling then serves the workspace, the window and
  // the status queries.
  const fs::path root = fs::canonical(notes.path()) / "vault";
  // The final 3 goes with the "3 saved versions" in the sheet's text and the three timeline
  // entries expected further down; change them together.
  testing::EncryptionWorkspace workspace(*core, root, {""}, 1, 3);
  openWindow(root, std::nullopt);
  EncryptionModel& model = *window->parts().find<EncryptionModel>();
  // Opens on Appearance on purpose, although the encryption section stands in the General tab: the
  // section's button has to work without its tab being the visible one.
  GtkWindow* settings = openSettings(PanelState::SettingsTab::appearance);
  ASSERT_TRUE(shown(settings, encryption_names::kSection)) << "a window with a workspace has the section";
  EXPECT_FALSE(shown(settings, encryption_names::kStatus));
  // Reads the model, the core and the keyring afresh on each call, so one set of checks serves all
  // three ways of dismissing the sheet. `how` names the failing one.
  const auto nothingEnabled = [&](const char* how) {
    EXPECT_EQ(model.pendingPreflight(), std::nullopt) << how;
    EXPECT_FALSE(model.showingRecoveryCode()) << how;
    EXPECT_FALSE(core->encryptionStatus(root.string()).encrypted) << how;
    EXPECT_EQ(encryptionKeys(), 0u) << how << ": no key was made";
  };

  // The sheet opens from the section whichever tab shows, over the settings window.
  for (const char* how : {"Escape", "Cancel", "the window's close"}) {
    // Each round opens the sheet anew, so it also proves that the dismissal before it left the
    // button usable.
    click(settings, encryption_names::kEnable);
    GtkWindow* sheet = awaitToplevel(encryption_names::kSheet);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(gtk_window_get_transient_for(sheet), settings);
    // A result of 0 means that the text begins with this sentence; what follows it is left open.
    EXPECT_EQ(labelText(sheet, encryption_names::kExplanation).find("Your existing history will be re-encrypted too \u2014 3 saved versions."), 0u)
        << labelText(sheet, encryption_names::kExplanation);
    EXPECT_TRUE(shown(sheet, encryption_names::kCaption));
    // Asks for the widget itself and not through shown(), so a warning that was built but hidden
    // would fail too.
    EXPECT_FALSE(namedIn(sheet, encryption_names::kPushedWarning)) << "never pushed: no warning";
    // Wrapped in std::string because comparing two char pointers would compare addresses. Only
    // this round keeps a picture and uses the real keyboard; the others go through the button's
    // signal and the window's close request.
    if (std::string(how) == "Escape") {
      keepPicture(sheet, "settings-encryption-confirmation.png");
      press(sheet, "Escape");
    } else if (std::string(how) == "Cancel") {
      click(sheet, encryption_names::kCancel);
    } else {
      gtk_window_close(sheet);
    }
    ASSERT_TRUE(testing::spinUntil([&] { return !shownToplevel(encryption_names::kSheet); })) << how;
    testing::spinFor(100ms);  // the step after the sheet has gone has had its turn
    nothingEnabled(how);
  }

  // The timeline was never shown, so only the confirmation's reload lists the workspace's versions.
  const auto& timeline = *window->parts().find<WorkspaceHistoryModel>();
  // Has to hold before confirming: a timeline that already listed three versions would satisfy the
  // wait for a reload below at once and prove nothing.
  ASSERT_TRUE(timeline.history().empty()) << "nothing reloaded the timeline";

  // Return confirms; the key is made once the sheet has gone and its code shows over the settings.
  click(settings, encryption_names::kEnable);
  GtkWindow* sheet = awaitToplevel(encryption_names::kSheet);
  ASSERT_TRUE(sheet);
  press(sheet, "Return");
  GtkWindow* code = awaitToplevel(recovery_code_names::kSheet);
  ASSERT_TRUE(code);
  // Checked while the code is on screen: the two sheets must not stand together, and the code
  // belongs to the settings window, not to the sheet that has gone.
  EXPECT_FALSE(shownToplevel(encryption_names::kSheet));
  EXPECT_EQ(gtk_window_get_transient_for(code), settings);
  EXPECT_EQ(encryptionKeys(), 1u) << "exactly one key was made";
  // The state between the two sheets: one key is in the keyring, yet the workspace still counts as
  // unencrypted until Continue is pressed.
  EXPECT_FALSE(core->encryptionStatus(root.string()).encrypted) << "nothing is sealed before the code is saved";
  ASSERT_TRUE(testing::spinUntil([&] { return timeline.history().size() == 3; })) << "the timelines reload after enabling";
  // Kept because the number of versions cannot show that they were sealed; a different hash at the
  // front of the list can.
  const std::string plainTip = timeline.history().front().hash;

  // The switch is set first because click() requires Continue to be sensitive when it is pressed.
  gtk_switch_set_active(GTK_SWITCH(namedIn(code, recovery_code_names::kSaved)), TRUE);
  click(code, recovery_code_names::kContinue);
  ASSERT_TRUE(testing::spinUntil([&] { return !shownToplevel(recovery_code_names::kSheet); }));
  EXPECT_TRUE(core->encryptionStatus(root.string()).encrypted);
  // The emptiness check guards front(), which is undefined on an empty list, should a poll fall in
  // the middle of a reload.
  EXPECT_TRUE(testing::spinUntil([&] { return !timeline.history().empty() && timeline.history().front().hash != plainTip; }))
      << "the timeline lists the sealed versions";
  EXPECT_TRUE(shown(settings, encryption_names::kStatus));
  EXPECT_FALSE(shown(settings, encryption_names::kEnable));
  EXPECT_TRUE(shown(settings, recovery_unlock_names::kDisable));
  // Reads the history back through the core and compares it with what the workspace recorded at
  // the start, so sealing must not have lost or altered a version.
  EXPECT_EQ(workspace.readTimelines(*core), workspace.versions) << "every version still reads";

  // Disabling asks first, over Settings: Cancel leaves the history sealed.
  click(settings, recovery_unlock_names::kDisable);
  ASSERT_TRUE(testing::spinUntil([] { return testing::openDialog() != nullptr; }));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(testing::openDialog())), settings);
  ASSERT_TRUE(testing::answerDialog("cancel"));
  EXPECT_TRUE(core->encryptionStatus(root.string()).encrypted);
  click(settings, recovery_unlock_names::kDisable);
  ASSERT_TRUE(testing::spinUntil([] { return testing::openDialog() != nullptr; }));
  ASSERT_TRUE(testing::answerDialog("confirm"));
  // Read with no wait of its own, so the disabling has to be complete by the time answerDialog()
  // returns.
  EXPECT_FALSE(core->encryptionStatus(root.string()).encrypted);
  EXPECT_TRUE(shown(settings, encryption_names::kEnable));
  EXPECT_FALSE(shown(settings, encryption_names::kError));
  // The window goes only once the note's timeline has its answer.
  EXPECT_TRUE(testing::spinUntil([&] { return !window->parts().find<VersionHistoryModel>()->loading(); }));
}

TEST_F(SettingsSectionsGui, OpenSyncSettingsShowsTheGitRemoteUnfoldedInTheGeneralTab) {
  const std::string note = notes.write("Plan.md", "# Plan\n");
  // Stored before the window opens, so the remote is already configured when the window's sync
  // model is set up.
  core->setSyncRemote(notes.str(), "https://git.example.org/ada/notes.git", "ada");
  openWindow(notes.path(), note);
  SyncModel& sync = *window->parts().find<SyncModel>();
  // Clearing the root first makes the next call a change from none to the folder, whatever the
  // window had set before.
  sync.setWorkspaceRoot(std::nullopt);
  sync.setWorkspaceRoot(notes.str());
  ASSERT_FALSE(shownToplevel(settings_names::kWindow));
  // Starts from another tab, with the settings window closed, so arriving at General can only be
  // the work of the banner's button.
  window->panels().setSettingsTab(PanelState::SettingsTab::publishing);

  testing::findNamed(*window, sync_toolbar_names::kGitButton)->activate();
  // The banner's button carries the message's own name with ".action" added.
  const std::string action = std::string(git_remote_names::kMessage) + ".action";
  ASSERT_TRUE(testing::spinUntil([&] {
    Gtk::Widget* button = testing::findNamed(*window, action);
    return button && button->is_visible();
  }));
  testing::findNamed(*window, action)->activate();

  GtkWindow* settings = awaitToplevel(settings_names::kWindow);
  ASSERT_TRUE(settings);
  // Polled because the window can be found before it has turned to the requested page.
  EXPECT_TRUE(testing::spinUntil([&] { return visiblePageOf(settings) == "general"; })) << visiblePageOf(settings);
  GtkWidget* advanced = namedIn(settings, AdvancedSyncSection::kExpander);
  ASSERT_TRUE(advanced);
  EXPECT_TRUE(adw_expander_row_get_expanded(ADW_EXPANDER_ROW(advanced)));
  GtkWidget* url = namedIn(settings, git_remote_controls_names::kUrl);
  ASSERT_TRUE(url);
  // Mapped is stricter than visible: it also requires the General page to be the one on screen and
  // the row to be unfolded.
  EXPECT_TRUE(testing::spinUntil([&] { return gtk_widget_get_mapped(url); })) << "the remote's form is in view";
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(url)), "https://git.example.org/ada/notes.git");

  // Folding it by hand is the window's state too.
  adw_expander_row_set_expanded(ADW_EXPANDER_ROW(advanced), FALSE);
  // Read straight after the change, so folding the row has to reach the panel state without a turn
  // of the main loop.
  EXPECT_FALSE(window->panels().expandGitRemoteSettings());
}

// The three parts build on one another: the profile added first is the one edited, and its file is
// then broken to get the next one refused.
TEST_F(SettingsSectionsGui, TheProfilesTabAddsMarksEditsAndDeletesAndARefusedProfileKeepsItsForm) {
  const std::string note = notes.write("Post.md", "# Post\n\nHello.\n");
  openWindow(notes.path(), note);
  GtkWindow* settings = openSettings(PanelState::SettingsTab::publishing);
  ASSERT_EQ(visiblePageOf(settings), "publishing");
  EXPECT_TRUE(shown(settings, publishing_names::kEmpty));
  EXPECT_EQ(labelText(settings, publishing_names::kEmpty), "No profiles configured.");

  click(settings, publishing_names::kAdd);
  GtkWindow* form = awaitToplevel(publishing_names::kSheet);
  ASSERT_TRUE(form);
  EXPECT_EQ(gtk_window_get_transient_for(form), settings);
  EXPECT_EQ(labelText(form, publishing_names::kTitle), "New Publishing Profile");
  EXPECT_FALSE(shown(form, publishing_names::kValidation)) << "a blank form says nothing";
  // A blank form disables Save without giving a reason; the message comes only after something has
  // been typed.
  EXPECT_FALSE(gtk_widget_get_sensitive(namedIn(form, publishing_names::kSave)));
  // Two spaces count as no name, so the name is judged after trimming. The padded " Field Notes "
  // below is accepted and stored as "Field Notes".
  gtk_editable_set_text(GTK_EDITABLE(namedIn(form, publishing_names::kName)), "  ");
  EXPECT_EQ(labelText(form, publishing_names::kValidation), "Give the profile a name.");
  gtk_editable_set_text(GTK_EDITABLE(namedIn(form, publishing_names::kName)), " Field Notes ");
  gtk_editable_set_text(GTK_EDITABLE(namedIn(form, publishing_names::kSiteUrl)), "https://notes.example");
  EXPECT_FALSE(shown(form, publishing_names::kValidation));
  // Save can be off with no message on show: a missing key is not explained in words, unlike a
  // missing name.
  EXPECT_FALSE(gtk_widget_get_sensitive(namedIn(form, publishing_names::kSave))) << "a new profile needs its key";
  gtk_editable_set_text(GTK_EDITABLE(namedIn(form, publishing_names::kApiKey)), "key-1");
  click(form, publishing_names::kSave);
  // The form leaves the screen only when the profile is accepted, so its going is the sign that
  // the list can be read.
  ASSERT_TRUE(testing::spinUntil([&] { return !shownToplevel(publishing_names::kSheet); }));

  auto& publishing = *window->parts().find<PublishingModel>();
  ASSERT_EQ(publishing.publishingProfiles().size(), 1u);
  // A copy, not a reference, because the edit below changes the stored list while the id is still
  // needed for the keyring lookups.
  const core::PublishingProfile first = publishing.publishingProfiles()[0];
  EXPECT_EQ(first.name, "Field Notes");
  // at() throws when the account is missing, which fails the test; `.first` of the entry is the
  // stored secret.
  EXPECT_EQ(keychain->items.at(PublishingModel::keychainAccount(first.id)).first, "key-1");
  EXPECT_FALSE(shown(settings, publishing_names::kEmpty));
  ASSERT_TRUE(shown(settings, publishing_names::kDefaultMark)) << "the first profile is the default";
  EXPECT_FALSE(gtk_widget_get_sensitive(namedIn(settings, publishing_names::kSetDefault)));

  // Editing shows no key and keeps the stored one.
  click(settings, publishing_names::kEdit);
  // The earlier form was waited out, so this lookup cannot find the old sheet by the same name.
  form = awaitToplevel(publishing_names::kSheet);
  ASSERT_TRUE(form);
  EXPECT_EQ(labelText(form, publishing_names::kTitle), "Edit Publishing Profile");
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(namedIn(form, publishing_names::kApiKey))), "");
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(namedIn(form, publishing_names::kName))), "Field Notes");
  gtk_editable_set_text(GTK_EDITABLE(namedIn(form, publishing_names::kName)), "Garden Notes");
  // click() needs Save to be sensitive, so an existing profile may be saved with the key field
  // empty, unlike the new one above.
  click(form, publishing_names::kSave);
  ASSERT_TRUE(testing::spinUntil([&] { return !shownToplevel(publishing_names::kSheet); }));
  EXPECT_EQ(publishing.publishingProfiles()[0].name, "Garden Notes");
  EXPECT_EQ(keychain->items.at(PublishingModel::keychainAccount(first.id)).first, "key-1");

  // A profiles file that no longer reads refuses the next profile: the form stays, with why.
  {
    // The inner scope closes the stream, so the broken text is on disk before the next profile is
    // tried.
    std::ofstream broken(fs::path(appData.path()) / "publishing_profiles.json", std::ios::trunc);
    broken << "{ not json";
  }
  click(settings, publishing_names::kAdd);
  form = awaitToplevel(publishing_names::kSheet);
  ASSERT_TRUE(form);
  gtk_editable_set_text(GTK_EDITABLE(namedIn(form, publishing_names::kName)), "Second");
  gtk_editable_set_text(GTK_EDITABLE(namedIn(form, publishing_names::kSiteUrl)), "https://second.example");
  gtk_editable_set_text(GTK_EDITABLE(namedIn(form, publishing_names::kApiKey)), "key-2");
  click(form, publishing_names::kSave);
  // There is no event to wait for when a sheet is expected to stay, so a fixed spin gives a wrong
  // close the time to happen.
  testing::spinFor(100ms);
  EXPECT_EQ(shownToplevel(publishing_names::kSheet), form) << "a refused profile keeps its form";
  EXPECT_TRUE(shown(form, publishing_names::kRefusal));
  EXPECT_FALSE(labelText(form, publishing_names::kRefusal).empty());
  // The message must not repeat the key the user typed.
  EXPECT_EQ(labelText(form, publishing_names::kRefusal).find("key-2"), std::string::npos);
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(namedIn(form, publishing_names::kName))), "Second");
  press(form, "Escape");
  ASSERT_TRUE(testing::spinUntil([&] { return !shownToplevel(publishing_names::kSheet); }));
}

TEST_F(SettingsSectionsGui, DeletingTheDefaultLeavesNoMarkAndThePublishSheetLeadsToTheTab) {
  const std::string note = notes.write("Post.md", "# Post\n\nHello.\n");
  openWindow(notes.path(), note);
  auto& publishing = *window->parts().find<PublishingModel>();
  ASSERT_TRUE(publishing.addProfile({"a", "First", core::PublishingPlatform::ghost, "https://a.example", "ka", true}));
  ASSERT_TRUE(publishing.addProfile({"b", "Second", core::PublishingPlatform::ghost, "https://b.example", "kb", true}));
  // Names the default outright, so the starting state does not depend on which of the two
  // additions would have claimed it.
  publishing.setDefaultProfile("a");
  GtkWindow* settings = openSettings(PanelState::SettingsTab::publishing);
  // The lookup takes a gtkmm widget, so the C window is wrapped. The reference is good only until
  // the window is destroyed below.
  Gtk::Widget& page = *Glib::wrap(GTK_WIDGET(settings));
  ASSERT_EQ(testing::findAllShown(page, publishing_names::kRow).size(), 2u);
  EXPECT_EQ(testing::findAllShown(page, publishing_names::kDefaultMark).size(), 1u);

  // The second row's Set Default moves the mark; deleting that profile leaves none.
  g_signal_emit_by_name(testing::findAllShown(page, publishing_names::kSetDefault)[1]->gobj(), "clicked");
  EXPECT_EQ(core->defaultPublishingProfile()->id, "b");
  g_signal_emit_by_name(testing::findAllShown(page, publishing_names::kDelete)[1]->gobj(), "clicked");
  ASSERT_TRUE(testing::spinUntil([] { return testing::openDialog() != nullptr; })) << "deleting asks first";
  // While the question is open nothing has been removed yet.
  EXPECT_EQ(testing::findAllShown(page, publishing_names::kRow).size(), 2u);
  ASSERT_TRUE(testing::answerDialog("confirm"));
  ASSERT_EQ(testing::findAllShown(page, publishing_names::kRow).size(), 1u);
  // "b" was both the default and the deleted one; "a" must not inherit the mark.
  EXPECT_TRUE(testing::findAllShown(page, publishing_names::kDefaultMark).empty());
  EXPECT_EQ(keychain->items.count(PublishingModel::keychainAccount("b")), 0u);
  // Closed and waited out, so the window found further down has to be one that the publish sheet
  // opened.
  gtk_window_destroy(settings);
  ASSERT_TRUE(testing::spinUntil([&] { return !shownToplevel(settings_names::kWindow); }));

  // Set away from Publishing, so landing there shows that the sheet's button chose the tab.
  window->panels().setSettingsTab(PanelState::SettingsTab::general);
  // Called with no default profile left; what should come up is the publish sheet.
  publishing.publishWithDefaultProfile();
  GtkWindow* sheet = awaitToplevel(publish_sheet_names::kSheet);
  ASSERT_TRUE(sheet);
  click(sheet, publish_sheet_names::kSettings);
  settings = awaitToplevel(settings_names::kWindow);
  ASSERT_TRUE(settings);
  EXPECT_TRUE(testing::spinUntil([&] { return visiblePageOf(settings) == "publishing"; })) << visiblePageOf(settings);
}

}  // namespace
}  // namespace wren::app

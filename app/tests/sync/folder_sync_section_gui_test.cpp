// The folder sync settings section in a plain window, over a real core and a temp synced folder:
// its switch, "Sync Now" and the device list act on the window's folder sync model, and the
// model's changes show in it. Keeps a screenshot in "screenshots/folder-sync-section.png".
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "dialog_support.hpp"
#include "fake_keychain.hpp"
#include "support/glib_scheduler.hpp"
#include "support/manual_scheduler.hpp"
#include "sync/device_identity.hpp"
#include "sync/gtk/folder_sync_section.hpp"
#include "temp_dir.hpp"
#include "widget_lookup.hpp"
#include "x11_support.hpp"
#include "x_input.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace fs = std::filesystem;

// The model takes its clock as a function. Here it gets real time in whole seconds since the
// epoch, as the core is real too.
int64_t wallClockSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Goes through a whole editing session, because the version has to be in the core's history and
// not merely in the file for an exchange to have something to publish.
void saveVersion(core::WrenCore& core, const std::string& workspace, const std::string& note, const std::string& text) {
  const auto session = core.newSession();
  session->setWorkspaceRoot(workspace);
  session->openFile(note);
  session->setContent(text);
  session->saveFile();
}

// Another machine sharing the folder, driven without the window's loop.
struct OtherDevice {
  // The switch is stored before the workspace is set, so the model finds sharing on when it opens
  // the folder. Home and data folders are its own, which gives it an identity apart from the
  // window's; only the workspace is shared.
  explicit OtherDevice(const std::string& workspace) {
    defaults.setBoolean("wren.foldersync.enabled." + workspace, true);
    model = FolderSyncModel::create(
        FolderSyncServices{core, defaults, keychain, clock, main, workers, workers, wallClockSeconds, "Laptop"});
    model->setWorkspaceRoot(workspace);
  }
  // The outcome returns through this device's own queue, which nothing else empties, so the loop
  // drains it by hand. With 20000 turns of at least a millisecond it gives up after some twenty
  // seconds. The assertion leaves only this function, so callers check for the published file
  // themselves.
  void publish() {
    model->sync(core::SyncTrigger::appForegrounded, true);
    for (int turn = 0; turn < 20000 && model->isBusy(); ++turn) {
      main.drain();
      if (model->isBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(model->isBusy());
  }

  wren::testing::TempDir home, data;
  std::shared_ptr<core::WrenCore> core = std::make_shared<core::WrenCore>(data.str());
  // The path lies in "home", which must therefore stay declared above, just as "data" must for the
  // core.
  UserDefaults defaults{home.file("defaults.ini")};
  testing::FakeKeychain keychain;
  ManualScheduler clock;
  ManualMainQueue main;
  std::shared_ptr<FolderSyncModel> model;
  // Declared last and so destroyed first, while the model and the queue that its jobs use still
  // exist.
  WorkerQueue workers{1};
};

class FolderSyncSectionGui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::startGtk();
    adw_init();
  }
  // The switch and a first version are in place before the model gets the workspace, and the model
  // has it before the section is built, so the section starts out with its final state. The wait
  // at the end matters because clicks need a window that is on screen.
  void SetUp() override {
    defaults.setBoolean(enabledKey(workspace.str()), true);
    saveVersion(*core, workspace.str(), note, "# Plan\n\nfirst draft\n");
    model->setWorkspaceRoot(workspace.str());
    section = Gtk::make_managed<FolderSyncSection>(*model, core, true);
    window.set_default_size(560, 720);
    window.set_child(*section);
    window.present();
    ASSERT_TRUE(testing::spinUntil([&] { return window.get_mapped(); }));
  }
  // A test may end in the middle of an exchange. The loop runs on until the model is idle, so the
  // members are not destroyed under a running job.
  void TearDown() override { testing::spinUntil([&] { return !model->isBusy(); }); }

  static std::string enabledKey(const std::string& root) { return "wren.foldersync.enabled." + root; }
  template <class W = Gtk::Widget>
  W& part(const char* name) {
    // A missing widget and one of the wrong type both give null here. The exception then reports
    // the name, where a null reference would crash the whole run.
    auto* found = dynamic_cast<W*>(testing::findNamed(*section, name));
    if (!found) throw std::runtime_error(std::string("no widget named ") + name);
    return *found;
  }
  bool click(const char* name) { return click(part(name)); }
  // First waits until the widget has been given a size, since before that there is no place to
  // click. The steps are chained, so the first failure ends the click and returns false.
  bool click(Gtk::Widget& target) {
    // A synced pointer move to where the pointer already is waits for motion that never comes.
    return testing::spinUntil([&] { return target.get_width() > 0; }) &&
           testing::xdotool({"mousemove", "--window", testing::xWindowId(window), "0", "0"}) &&
           testing::focusAndClick(window, target);
  }
  // An exchange that exports leaves a pack named after the device id, so this file is the proof,
  // independent of what the section displays.
  bool published(const std::string& deviceId) const {
    return fs::exists(workspace.path() / ".wren" / "history" / (deviceId + ".pack"));
  }
  const std::string& myId() const { return model->identity()->id; }
  std::vector<Gtk::Widget*> deviceRows() { return testing::findAllShown(*section, folder_sync_names::kDeviceRow); }

  wren::testing::TempDir workspace, home, data;
  const std::string note = workspace.write("Plan.md", "# Plan\n");
  std::shared_ptr<core::WrenCore> core = std::make_shared<core::WrenCore>(data.str());
  UserDefaults defaults{home.file("defaults.ini")};
  testing::FakeKeychain keychain;
  GlibScheduler scheduler;
  GlibMainQueue main;
  WorkerQueue userLine{1}, periodicLine{1};
  std::shared_ptr<FolderSyncModel> model = FolderSyncModel::create(
      FolderSyncServices{core, defaults, keychain, scheduler, main, userLine, periodicLine, wallClockSeconds, "Desk"});
  Gtk::Window window;
  FolderSyncSection* section = nullptr;  // owned by the window
};

TEST_F(FolderSyncSectionGui, TheSwitchSharesAndStopsSharingAndFollowsTheModelWithoutCallingIt) {
  auto& sharing = part<Gtk::Switch>(folder_sync_names::kSharing);
  EXPECT_TRUE(sharing.get_active());

  // Real clicks are used here, so the whole path from the switch through the model to the stored
  // setting is covered.
  ASSERT_TRUE(click(folder_sync_names::kSharing));
  ASSERT_TRUE(testing::spinUntil([&] { return !model->isEnabled(); })) << "a click switches sharing off";
  EXPECT_EQ(defaults.boolean(enabledKey(workspace.str())), false);
  EXPECT_FALSE(model->isBusy()) << "switching off starts nothing";

  ASSERT_TRUE(click(folder_sync_names::kSharing));
  ASSERT_TRUE(testing::spinUntil([&] { return model->isEnabled(); }));
  EXPECT_EQ(defaults.boolean(enabledKey(workspace.str())), true);
  EXPECT_TRUE(testing::spinUntil([&] { return published(myId()); })) << "switching on runs an exchange";
  // Switching off below must not meet a running exchange, or the later checks for an idle model
  // would fail for the wrong reason.
  ASSERT_TRUE(testing::spinUntil([&] { return !model->isBusy(); }));

  // The model moves the switch; were the switch to call it back, switching on would start an exchange.
  model->setEnabled(false);
  EXPECT_FALSE(sharing.get_active());
  wren::testing::TempDir shared;
  // Sharing is stored as on for the new folder while the switch now shows off, so changing the
  // workspace has to flip it from the model's side.
  defaults.setBoolean(enabledKey(shared.str()), true);
  model->setWorkspaceRoot(shared.str());
  EXPECT_TRUE(sharing.get_active());
  EXPECT_FALSE(model->isBusy()) << "the switch called the model back";

  // A model without a folder keeps sharing off: the switch goes back.
  model->setWorkspaceRoot(std::nullopt);
  ASSERT_TRUE(click(folder_sync_names::kSharing));
  // The switch should end up where it began, so there is no change to wait for; a fixed time lets
  // the click arrive and be undone.
  testing::spinFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(model->isEnabled());
  EXPECT_FALSE(sharing.get_active());
}

TEST_F(FolderSyncSectionGui, SyncNowRunsOneUserInitiatedExchangeAndShowsItsOutcome) {
  model->setEnabled(false);  // only an exchange the user asks for runs now
  auto& syncNow = part<Gtk::Button>(folder_sync_names::kSyncNow);
  auto& progress = part(folder_sync_names::kProgress);
  auto& status = part<Gtk::Label>(folder_sync_names::kStatus);
  EXPECT_FALSE(status.get_visible()) << "no exchange yet";

  // The line is held so the exchange can be seen running; a promise left unkept still lets it go.
  std::promise<void> release;
  // The job occupies the line that user requests run on, so the exchange has to queue behind it.
  // share() makes the future copyable, and with it the job. If an assertion leaves the test early,
  // the promise is destroyed, the wait ends, and TearDown can still see the model go idle.
  userLine.submit([held = release.get_future().share()] { held.wait(); });

  ASSERT_TRUE(click(folder_sync_names::kSyncNow));
  ASSERT_TRUE(testing::spinUntil([&] { return model->isBusy(); }));
  // While the exchange is held, the button is disabled, so a second request cannot be clicked only
  // to be dropped.
  EXPECT_FALSE(syncNow.get_sensitive());
  EXPECT_TRUE(progress.get_visible());
  // Frees the line; the exchange runs next, and its outcome arrives through the GLib loop that the
  // wait below keeps turning.
  release.set_value();
  ASSERT_TRUE(testing::spinUntil([&] { return !model->isBusy(); }));

  EXPECT_TRUE(syncNow.get_sensitive());
  EXPECT_FALSE(progress.get_visible());
  EXPECT_TRUE(published(myId())) << "a user-initiated exchange runs with sharing off";
  // The expected sentence is asked of the core and not written out here, so the test checks that
  // the section shows the core's words whatever they are.
  const auto expected = core->describeSyncOutcome(core::SyncOutcome{{}, true, true}).statusLine;
  ASSERT_TRUE(expected);
  EXPECT_TRUE(status.get_visible());
  EXPECT_EQ(std::string(status.get_text()), *expected);
  EXPECT_EQ(model->statusLine(), expected);
  EXPECT_FALSE(part(folder_sync_names::kError).get_visible());
}

TEST_F(FolderSyncSectionGui, AnotherDeviceShowsAfterAnExchangeAndItsTrashButtonForgetsIt) {
  EXPECT_FALSE(part(folder_sync_names::kDevices).get_visible()) << "no device has published yet";
  OtherDevice laptop(workspace.str());
  // The version is saved before publishing, since an exchange can share only what is in the
  // laptop's history by then.
  saveVersion(*laptop.core, workspace.str(), note, "# Plan\n\nfrom the laptop\n");
  laptop.publish();
  ASSERT_TRUE(published(laptop.model->identity()->id));

  // A single click does both halves: this device publishes, which gives it a row of its own, and
  // the laptop's files add the second.
  ASSERT_TRUE(click(folder_sync_names::kSyncNow));
  ASSERT_TRUE(testing::spinUntil([&] { return deviceRows().size() == 2; }));
  ASSERT_TRUE(testing::spinUntil([&] { return !model->isBusy(); }));
  // The rows are collected once the model is idle, so that no further change from this exchange
  // can replace them while the pointers are in use.
  std::vector<Gtk::Widget*> rows = deviceRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::string(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(rows[0]->gobj()))), model->identity()->label);
  EXPECT_TRUE(testing::findNamed(*rows[0], folder_sync_names::kThisDeviceBadge));
  // The section offers no removal for this device, in line with the model, which would refuse it.
  EXPECT_FALSE(testing::findNamed(*rows[0], folder_sync_names::kRemoveDevice)) << "this device cannot be removed";
  EXPECT_EQ(std::string(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(rows[1]->gobj()))),
            laptop.model->identity()->label);
  EXPECT_FALSE(testing::findNamed(*rows[1], folder_sync_names::kThisDeviceBadge));
  Gtk::Widget* trash = testing::findNamed(*rows[1], folder_sync_names::kRemoveDevice);
  ASSERT_TRUE(trash);
  EXPECT_EQ(std::string(trash->get_tooltip_text()), "Remove " + laptop.model->identity()->label);

  // The folder is placed beside the test program, found through its own link in /proc, so it does
  // not depend on the directory the test is started from.
  const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "screenshots";
  fs::create_directories(folder);
  // Lets the window draw its latest state before the picture is taken.
  testing::spinFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(testing::Screenshot::take(window, (folder / "folder-sync-section.png").string()));

  // Asked first, in the core's words: Cancel keeps the device.
  ASSERT_TRUE(click(*trash));
  ASSERT_TRUE(testing::spinUntil([] { return testing::openDialog() != nullptr; }));
  EXPECT_EQ(std::string(adw_message_dialog_get_heading(testing::openDialog())),
            "Remove " + laptop.model->identity()->label + "?");
  EXPECT_EQ(std::string(adw_message_dialog_get_body(testing::openDialog())), core->describeDeviceRemovalEffect());
  ASSERT_TRUE(testing::answerDialog("cancel"));
  // Nothing is supposed to change after Cancel, so the loop runs for a moment to let a wrongly
  // started removal show itself.
  testing::spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(deviceRows().size(), 2u);
  // Uses the same button pointer as before, which holds only because Cancel leaves the rows as
  // they were.
  ASSERT_TRUE(click(*trash));
  ASSERT_TRUE(testing::spinUntil([] { return testing::openDialog() != nullptr; }));
  ASSERT_TRUE(testing::answerDialog("confirm"));
  ASSERT_TRUE(testing::spinUntil([&] { return deviceRows().size() == 1; }));
  // The row going away is not enough: the laptop's pack must be gone from the shared folder too,
  // or the next exchange would list it again.
  EXPECT_FALSE(published(laptop.model->identity()->id));
  EXPECT_EQ(std::string(part<Gtk::Label>(folder_sync_names::kStatus).get_text()), core->describeDeviceRemoved());
}

TEST_F(FolderSyncSectionGui, ThisDevicesNameIsTheUsersToSet) {
  GtkWidget* name = part(folder_sync_names::kDeviceName).gobj();
  EXPECT_EQ(std::string(gtk_editable_get_text(GTK_EDITABLE(name))), model->identity()->label);
  // Setting the text alone changes nothing in the model. The row's "apply" signal, which is sent
  // when the user confirms an edit, is what passes the name on, so it is emitted by hand.
  gtk_editable_set_text(GTK_EDITABLE(name), "Studio desk");
  g_signal_emit_by_name(name, "apply");
  EXPECT_EQ(model->identity()->label, "Studio desk");
  EXPECT_EQ(defaults.string(kDeviceLabelKey), "Studio desk") << "kept for the next start";
  // An empty name is turned down and the previous label stays.
  gtk_editable_set_text(GTK_EDITABLE(name), "");
  g_signal_emit_by_name(name, "apply");
  EXPECT_EQ(model->identity()->label, "Studio desk") << "a device always has a name";
}

TEST_F(FolderSyncSectionGui, WithoutAWorkspaceTheSectionShowsNothing) {
  // The whole section is hidden, not its single parts, so showing it again brings the location
  // line back without rebuilding anything.
  section->setHasWorkspace(false);
  EXPECT_FALSE(section->get_visible());
  section->setHasWorkspace(true);
  EXPECT_TRUE(section->get_visible());
  EXPECT_TRUE(part(folder_sync_names::kLocation).get_visible());
}

}  // namespace
}  // namespace wren::app

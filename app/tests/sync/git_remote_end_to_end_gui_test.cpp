// Two homes (each its own data folder, workspace, keyring and window with the sync buttons, the
// banners and the remote form) sync one workspace's history through a real git server over HTTPS:
// what one saves shows in the other's timeline, a note both changed is kept twice and listed until
// acknowledged, bad input is refused or reported in the core's words with nothing lost, and the
// token is written nowhere but the keyring.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "encryption/encryption_model.hpp"
#include "fake_keychain.hpp"
#include "git_http_server.hpp"
#include "gtk_support.hpp"
#include "support/glib_scheduler.hpp"
#include "sync/gtk/advanced_sync_section.hpp"
#include "sync/gtk/git_remote_banners.hpp"
#include "sync/gtk/sync_toolbar_button.hpp"
#include "temp_dir.hpp"
#include "timeline_devices.hpp"
#include "widget_lookup.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace fs = std::filesystem;

// A core whose push first runs `beforePush` (on the worker), so a server can go away between the
// pull and the push of one sync.
class InterruptibleCore : public core::WrenCore {
 public:
  using core::WrenCore::WrenCore;
  // Read on the worker without a lock, so set or clear it while no sync is running. When empty,
  // the push goes straight to the real core.
  std::function<void()> beforePush;
  core::SyncStatus syncPush(const std::string& root, const std::string& token) override {
    // The hook returns before the real push starts, so whatever it changed is in force for the
    // whole push.
    if (beforePush) beforePush();
    return core::WrenCore::syncPush(root, token);
  }
};

struct RemoteHome {
  // The main queue and the scheduler belong to the caller, are shared by both homes and must
  // outlive them. The models are created in this body because they need members that are
  // initialised before it runs.
  RemoteHome(const std::string& label, const std::string& caBundle, MainQueue& main, Scheduler& scheduler) {
    // Must come before any contact with the server: its HTTPS certificate is checked against this
    // bundle.
    core->configureTls(caBundle);
    session->setWorkspaceRoot(workspace.str());
    sync = SyncModel::create(SyncModelServices{core, keychain, main, line});
    sync->setWorkspaceRoot(workspace.str());
    // The clock is a constant, so times don't depend on the day of the run. The label becomes this
    // device's name, which the other home's timelines are later expected to show.
    folder = FolderSyncModel::create(FolderSyncServices{core, defaults, keychain, scheduler, main, line, line,
                                                        [] { return int64_t(1'800'000'000); }, label});
    folder->setWorkspaceRoot(workspace.str());
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    column->append(*Gtk::make_managed<SyncToolbarButton>(*sync, *folder, [] { return true; }));
    // The factory returns an owning pointer. It is released and handed to Gtk::manage so that the
    // column becomes the one owner; keeping both would destroy the banner twice.
    column->append(*Gtk::manage(makeGitRemoteMessageBanner(*sync, &panels, openSettings, scheduler).release()));
    column->append(*Gtk::manage(makeConflictedCopiesBanner(*sync).release()));
    // The callback captures this home's address, so a RemoteHome must stay where it was built. The
    // paths it records are how a test sees what the banner asked to open.
    column->append(*Gtk::manage(
        makeMovedOwnTextBanner(*sync, [this](const std::string& path) { opened.push_back(path); }, scheduler).release()));
    column->append(*Gtk::make_managed<AdvancedSyncSection>(*sync, true, panels));
    window.set_title(label);
    window.set_default_size(600, 760);
    window.set_child(*column);
    window.present();
  }

  template <class W = Gtk::Widget>
  W& part(const std::string& name) {
    // The search starts at the window, since the toolbar button and the banners sit beside the
    // remote form, not inside it.
    auto* found = dynamic_cast<W*>(testing::findNamed(window, name));
    if (!found) throw std::runtime_error("no widget named " + name);
    return *found;
  }
  // Two windows overlap on the test's screen, so a button is pressed as the keyboard presses it.
  bool click(const std::string& name) {
    Gtk::Widget& target = part(name);
    // Buttons are switched off while the model is busy, so this waits for the target to be usable
    // and returns false on a timeout instead of pressing a dead button.
    if (!testing::spinUntil([&] { return target.get_mapped() && target.is_sensitive(); })) return false;
    return target.activate();
  }
  // Fills the form as the user types it and presses Save.
  void connect(const std::string& url, const std::string& token) {
    panels.setExpandGitRemoteSettings(true);
    ASSERT_TRUE(testing::spinUntil([&] { return part(git_remote_controls_names::kUrl).get_mapped(); }));
    part<Gtk::Entry>(git_remote_controls_names::kUrl).set_text(url);
    part<Gtk::Entry>(git_remote_controls_names::kUsername).set_text("ada");
    part<Gtk::PasswordEntry>(git_remote_controls_names::kToken).set_text(token);
    // The wait below ends at any message, so one left over from an earlier step would end it
    // before Save had done its work.
    sync->dismissMessages();
    ASSERT_TRUE(click(git_remote_controls_names::kSave));
    // A refusal ends the wait just as a success does. The caller checks which of the two it was.
    ASSERT_TRUE(testing::spinUntil([&] { return sync->successMessage() || sync->errorMessage(); }));
  }
  // Presses the header bar's git button and waits for the run's outcome.
  void syncByButton() {
    // Old messages are cleared for the same reason as in connect: the outcome that is waited for
    // has to be this run's.
    sync->dismissMessages();
    ASSERT_TRUE(click(sync_toolbar_names::kGitButton));
    // Idle alone isn't enough, because the button's action may not have started yet, and a message
    // alone could come before the run is over. The longer limit allows for real git traffic.
    ASSERT_TRUE(testing::spinUntil([&] { return !sync->isBusy() && (sync->successMessage() || sync->errorMessage()); },
                                   std::chrono::seconds(60)));
  }
  std::string save(const std::string& name, const std::string& text) {
    const std::string path = (workspace.path() / name).string();
    // A note that doesn't exist yet is created on disk first so that the session has a file to
    // open. An existing one is left alone here and changed through the session, which records the
    // version.
    if (!fs::exists(path)) std::ofstream(path) << text;
    session->openFile(path);
    session->setContent(text);
    session->saveFile();
    return path;
  }
  std::vector<std::string> timeline(const std::string& name) {
    // This also leaves the session with the named note open, whatever was open before.
    session->openFile((workspace.path() / name).string());
    std::vector<std::string> hashes;
    for (const auto& commit : session->getGitHistory().commits) hashes.push_back(commit.hash);
    return hashes;
  }
  bool holdsAnywhere(const std::string& secret) const {
    // Covers the core's data, the notes and the folder holding the settings file. The fake
    // keychain keeps its items in memory, so the one place where the token belongs isn't part of
    // the search.
    for (const fs::path& root : {data.path(), workspace.path(), home.path()})
      for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && wren::testing::read_all(entry.path().string()).find(secret) != std::string::npos)
          return true;
    return false;
  }

  // First, because the core and the settings are initialised from these paths, and because the
  // folders are then removed after everything that uses them is gone.
  wren::testing::TempDir data, workspace, home;
  std::shared_ptr<InterruptibleCore> core = std::make_shared<InterruptibleCore>(data.str());
  std::shared_ptr<core::DocumentSession> session = core->newSession();
  testing::FakeKeychain keychain;
  UserDefaults defaults{home.file("defaults.ini")};
  PanelState panels;
  std::function<void()> openSettings = [] {};
  std::shared_ptr<SyncModel> sync;
  std::shared_ptr<FolderSyncModel> folder;
  std::vector<std::string> opened;  // what the banners asked the window to open
  // Below the models, so it is destroyed before them: its widgets hold references to both.
  Gtk::Window window;
  WorkerQueue line{1};  // declared last: a run still going ends before anything it uses
};

class GitRemoteEndToEnd : public ::testing::Test {
 public:
  // Public and static because the bad input cases are free lambdas that stop and replace it. The
  // tests of a suite share one server, and the derived suite makes its own through the same
  // SetUpTestSuite.
  static inline std::unique_ptr<wren::testing::GitHttpServer> server;

 protected:
  static void SetUpTestSuite() {
    testing::startGtk();
    adw_init();
    // The homes read the server's certificate bundle while they are constructed, so it has to
    // exist before the first fixture object does.
    server = std::make_unique<wren::testing::GitHttpServer>();
  }
  static void TearDownTestSuite() { server.reset(); }
  std::string newRemote() {
    // The counter is static and just grows, giving notes-1, notes-2 and so on, so tests that share
    // a server each get an empty repository of their own.
    const std::string name = "notes-" + std::to_string(++remotes);
    server->create_repo(name);
    return server->https_url(name);
  }
  // Each home's timelines name the other's device for every version it made, and none for its own.
  void expectEachNamesTheOther(const std::string& note) {
    // Takes the pair both ways round: first the desk looking at the laptop's versions, then the
    // laptop looking at the desk's.
    for (auto [home, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
      ASSERT_TRUE(other->folder->identity());
      // No value stands for versions made on the home itself and the label for those made on the
      // other. The sets must be equal, so both kinds have to be present, which needs each home to
      // have synced after the other's last save.
      const testing::DevicesNamed both{std::nullopt, other->folder->identity()->label};
      EXPECT_EQ(testing::fileTimelineDevices(*home->session, (home->workspace.path() / note).string()), both)
          << home->window.get_title();
      EXPECT_EQ(testing::workspaceTimelineDevices(*home->core, home->workspace.str()), both) << home->window.get_title();
    }
  }
  void expectTokenNowhere(const std::string& token) {
    // Looks in both homes, not just the one that used the token, since a synced history carries
    // files from one to the other. Error texts and the server's logs are searched as well.
    for (RemoteHome* home : {&a, &b}) {
      EXPECT_FALSE(home->holdsAnywhere(token)) << home->window.get_title();
      EXPECT_EQ(home->sync->errorMessage().value_or("").find(token), std::string::npos);
    }
    EXPECT_EQ(server->all_logs().find(token), std::string::npos);
  }

  static inline int remotes = 0;
  // Declared before the homes so that both outlive them. Each test gets two new homes with empty
  // folders.
  GlibMainQueue main;
  GlibScheduler scheduler;
  RemoteHome a{"Desk", server->ca_bundle(), main, scheduler};
  RemoteHome b{"Laptop", server->ca_bundle(), main, scheduler};
};

TEST_F(GitRemoteEndToEnd, ANoteSavedOnOneHomeShowsOnTheOtherAndAConflictIsKeptTwiceUntilAcknowledged) {
  const std::string url = newRemote();
  a.save("Plan.md", "# Plan\n\nfrom the desk\n");
  // Taken before any remote exists. Finding this same hash on the laptop later shows that the
  // history itself travelled, not just the text of the note.
  const std::string deskCommit = a.timeline("Plan.md").front();

  a.connect(url, server->token());
  EXPECT_EQ(a.sync->successMessage(), SyncModel::kSavedMessage);
  EXPECT_EQ(a.keychain.items.at("sync-token-" + a.workspace.str()).first, server->token());
  ASSERT_TRUE(a.part(sync_toolbar_names::kGitButton).get_visible()) << "a configured remote gets its button";
  a.syncByButton();
  ASSERT_EQ(a.sync->errorMessage(), std::nullopt);
  EXPECT_EQ(a.sync->successMessage(), SyncModel::kSyncedMessage);
  EXPECT_EQ(a.sync->status()->state, core::SyncState::inSync);

  // The laptop's workspace is empty, so its first sync has nothing of its own to merge and simply
  // brings the note in.
  b.connect(url, server->token());
  b.syncByButton();
  ASSERT_EQ(b.sync->errorMessage(), std::nullopt);
  EXPECT_TRUE(fs::exists(b.workspace.path() / "Plan.md"));
  const auto seenOnLaptop = b.timeline("Plan.md");
  EXPECT_NE(std::find(seenOnLaptop.begin(), seenOnLaptop.end(), deskCommit), seenOnLaptop.end());
  EXPECT_EQ(b.part<Gtk::Label>(git_remote_controls_names::kPulled).get_text(), "1 note updated");

  // Both change the note; the second to sync keeps both versions.
  a.save("Plan.md", "# Plan\n\nthe desk's ending\n");
  // The desk syncs before the laptop saves, and the laptop saves without pulling. Its new text
  // therefore starts from the older version, and its next sync has to meet two different changes.
  a.syncByButton();
  ASSERT_EQ(a.sync->errorMessage(), std::nullopt);
  b.save("Plan.md", "# Plan\n\nthe laptop's ending\n");
  b.syncByButton();
  ASSERT_EQ(b.sync->errorMessage(), std::nullopt) << "a conflict is kept, not a failure";
  ASSERT_EQ(b.sync->conflictedCopies().size(), 1u);
  const std::string copy = b.sync->conflictedCopies().front();
  Gtk::Widget& banner = b.part(git_remote_names::kCopies);
  ASSERT_TRUE(banner.get_visible());
  EXPECT_EQ(b.part<Gtk::Label>(std::string(git_remote_names::kCopies) + ".kept").get_text().raw(), copy);
  EXPECT_EQ(wren::testing::read_all((b.workspace.path() / "Plan.md").string()), "# Plan\n\nthe laptop's ending\n")
      << "this device's version stays as it was";
  // Acknowledging clears the list and hides the banner. The search below shows that the copy
  // itself stays on disk.
  ASSERT_TRUE(b.click(std::string(git_remote_names::kCopies) + ".gotIt"));
  ASSERT_TRUE(testing::spinUntil([&] { return !banner.get_visible(); }));
  EXPECT_TRUE(b.sync->conflictedCopies().empty());
  // A file counts if its path ends with the reported copy or if it has the same file name. The
  // result is gathered with |=, so files visited after the match don't reset it.
  bool copyOnDisk = false;
  for (const auto& entry : fs::recursive_directory_iterator(b.workspace.path()))
    copyOnDisk |= entry.path().string().ends_with(copy) || entry.path().filename() == fs::path(copy).filename();
  EXPECT_TRUE(copyOnDisk) << copy;

  // Until this sync the desk has no version made on the laptop, and its timelines couldn't name
  // the other device.
  a.syncByButton();
  ASSERT_EQ(a.sync->errorMessage(), std::nullopt);
  expectEachNamesTheOther("Plan.md");
  expectTokenNowhere(server->token());
}

// ---- bad input ----

struct RemoteBadInput {
  // Becomes the end of the test's name, so it must be unique and use letters, digits or
  // underscores, as GoogleTest requires.
  const char* name;
  // Receives the fixture, the home under test and the URL that is already connected and working,
  // and leaves that home with an error to report.
  std::function<void(GitRemoteEndToEnd&, RemoteHome&, const std::string& url)> act;
  std::optional<core::SyncError> kind;  // none: refused before any contact
  std::string sentence;                 // the start of what the user is told
};

class GitRemoteBadInput : public GitRemoteEndToEnd, public ::testing::WithParamInterface<RemoteBadInput> {};

TEST_P(GitRemoteBadInput, IsToldInTheCoresWordsAndLosesNothing) {
  const RemoteBadInput& c = GetParam();
  const std::string url = newRemote();
  a.save("Plan.md", "# Plan\n\nkept\n");
  a.connect(url, server->token());
  a.syncByButton();
  ASSERT_EQ(a.sync->errorMessage(), std::nullopt);
  // Left unsent on purpose: it gives the bad input something to lose, and it is what later puts
  // the history ahead when the server can't be reached.
  a.save("Plan.md", "# Plan\n\nkept, and changed after the sync\n");
  // History and status are taken after the last save and just before the bad input, so a
  // difference found later comes from that input.
  const auto history = a.timeline("Plan.md");
  const auto status = a.sync->status();

  c.act(*this, a, url);

  ASSERT_TRUE(a.sync->errorMessage()) << "reported";
  // Compares as many characters as the expected start has, so "Couldn't reach the remote." checks
  // the first 26 and leaves the rest of the message open.
  EXPECT_EQ(a.sync->errorMessage()->substr(0, c.sentence.size()), c.sentence) << *a.sync->errorMessage();
  EXPECT_EQ(a.sync->errorKind(), c.kind);
  EXPECT_EQ(a.timeline("Plan.md"), history) << "no version lost";
  EXPECT_EQ(wren::testing::read_all((a.workspace.path() / "Plan.md").string()), "# Plan\n\nkept, and changed after the sync\n");
  // Input refused before contact must change nothing that was saved: the old token and the old URL
  // stay in force, while the form keeps the rejected text for the user to correct.
  if (!c.kind) {
    EXPECT_EQ(a.keychain.items.at("sync-token-" + a.workspace.str()).first, server->token()) << "the saved token stays";
    EXPECT_EQ(a.core->getSyncRemote(a.workspace.str())->url, url) << "the saved remote stays";
    EXPECT_EQ(a.part<Gtk::Entry>(git_remote_controls_names::kUrl).get_text().raw(), a.sync->urlDraft()) << "the form keeps what was typed";
  }
  if (c.kind == core::SyncError::network) {
    // A server that is gone tells nothing; the history does: the change saved since is still to send.
    EXPECT_EQ(a.sync->status(), a.core->recordedSyncStatus(a.workspace.str()));
    EXPECT_EQ(a.sync->status()->state, core::SyncState::ahead);
    EXPECT_NE(a.sync->status(), status);
  }
  // The banner must show the model's error word for word, not a text of its own.
  EXPECT_EQ(a.part<Gtk::Label>(std::string(git_remote_names::kMessage) + ".text").get_text().raw(),
            *a.sync->errorMessage());
  expectTokenNowhere(server->token());
  // The cases that type a wrong token are covered too. For the one with a line break this looks
  // for the part before the break, which would give away the whole value as well.
  expectTokenNowhere("wrong-token-typed");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GitRemoteBadInput,
    ::testing::Values(
        RemoteBadInput{"UserinfoInTheUrl",
                 [](GitRemoteEndToEnd&, RemoteHome& home, const std::string& url) {
                   home.connect("https://x-access-token:" + GitRemoteEndToEnd::server->token() + "@" + url.substr(8),
                                "");
                 },
                 std::nullopt, "Invalid sync remote: it contains credentials"},
        RemoteBadInput{"PlainHttpToAnotherHost",
                 [](GitRemoteEndToEnd&, RemoteHome& home, const std::string&) {
                   home.connect("http://git.example.org/ada/notes.git", "");
                 },
                 std::nullopt, "Invalid sync remote: http:// sends your token in clear text"},
        RemoteBadInput{"TokenWithALineBreak",
                 [](GitRemoteEndToEnd&, RemoteHome& home, const std::string& url) {
                   // In an HTTP header a carriage return and line feed end the line, so the rest
                   // of such a token would be read as a header of its own.
                   home.connect(url, "wrong-token-typed\r\nX-Injected: 1");
                 },
                 std::nullopt, "The sync token contains a line break."},
        RemoteBadInput{"ServerAnswers401",
                 [](GitRemoteEndToEnd&, RemoteHome& home, const std::string& url) {
                   home.connect(url, "wrong-token-typed");
                   // syncByButton first drops the message that the save left, so the error checked
                   // afterwards is the one from the server's answer.
                   home.syncByButton();
                 },
                 core::SyncError::authFailed, "The remote rejected your token."},
        RemoteBadInput{"ServerGoneMidPush",
                 [](GitRemoteEndToEnd&, RemoteHome& home, const std::string&) {
                   // Runs on the worker after the pull has succeeded, so the server disappears
                   // exactly between the two halves of one sync.
                   home.core->beforePush = [] { GitRemoteEndToEnd::server.reset(); };
                   home.syncByButton();
                   // syncByButton has waited until the model is idle, so the worker is no longer
                   // using the hook. The new server is needed at once: the checks that follow ask
                   // it for its token and logs.
                   home.core->beforePush = nullptr;
                   GitRemoteEndToEnd::server = std::make_unique<wren::testing::GitHttpServer>();
                 },
                 core::SyncError::network, "Couldn't reach the remote."}),
    [](const auto& info) { return std::string(info.param.name); });

// The first half repeats the conflict and follows it from the desk's side; the second half reuses
// the two synced homes for sealing the history.
TEST_F(GitRemoteEndToEnd, TheHomeWhoseTextWentIntoACopyIsToldWhereAndASealedHistoryLocksTheOther) {
  const std::string url = newRemote();
  a.save("Plan.md", "# Plan\n\nstart\n");
  a.connect(url, server->token());
  a.syncByButton();
  b.connect(url, server->token());
  b.syncByButton();
  a.save("Plan.md", "# Plan\n\nthe desk's ending\n");
  a.syncByButton();
  b.save("Plan.md", "# Plan\n\nthe laptop's ending\n");
  // The laptop syncs second, so its own text stays in Plan.md and the desk's goes into the copy.
  // That is why the desk, and not the laptop, is due a notice about moved text.
  b.syncByButton();
  ASSERT_EQ(b.sync->conflictedCopies().size(), 1u);
  EXPECT_FALSE(b.part(git_remote_names::kMovedText).get_visible()) << "the laptop's own text stayed in its note";

  // The desk's note now holds the laptop's text; the desk is told where its own went.
  a.syncByButton();
  ASSERT_EQ(a.sync->errorMessage(), std::nullopt);
  Gtk::Widget& moved = a.part(git_remote_names::kMovedText);
  ASSERT_TRUE(testing::spinUntil([&] { return moved.get_visible(); }));
  ASSERT_EQ(a.sync->movedOwnText().size(), 1u);
  const std::string copy = a.sync->movedOwnText().front();
  // Both homes name the copy by the same path relative to the workspace, so it can be joined to
  // either root, as the next checks do with the desk's.
  EXPECT_EQ(copy, b.sync->conflictedCopies().front());
  const std::string sentence = a.part<Gtk::Label>(std::string(git_remote_names::kMovedText) + ".text").get_text();
  EXPECT_NE(sentence.find(copy), std::string::npos) << sentence;
  EXPECT_EQ(sentence.find("left exactly as it was"), std::string::npos) << "untrue for this device";
  EXPECT_EQ(wren::testing::read_all((a.workspace.path() / copy).string()), "# Plan\n\nthe desk's ending\n");
  // The action reports the full path through the callback given to the banner, and opened must
  // then hold that one entry.
  ASSERT_TRUE(a.click(std::string(git_remote_names::kMovedText) + ".action"));
  ASSERT_TRUE(testing::spinUntil([&] { return !a.opened.empty(); }));  // a button's activation ends a moment later
  EXPECT_EQ(a.opened, std::vector<std::string>{(a.workspace.path() / copy).string()});
  ASSERT_TRUE(a.click(std::string(git_remote_names::kMovedText) + ".dismiss"));
  ASSERT_TRUE(testing::spinUntil([&] { return !moved.get_visible(); }));
  // Saving and syncing again raises no second banner for the same copy.
  a.save("Plan.md", "# Plan\n\nthe laptop's ending\nand a line more\n");
  // This run has a new change to send and the same copy still on disk, so it would show the banner
  // again if the dismissal weren't remembered.
  a.syncByButton();
  EXPECT_FALSE(moved.get_visible());

  // The desk seals its history; the laptop, without the code, is locked and says so.
  const std::string root = a.workspace.str();
  const std::string code = a.core->enableEncryption(root);
  // The code goes into the desk's keychain under the account for its key, before the encryption is
  // confirmed. The laptop has a keychain of its own and isn't given the code.
  a.keychain.items[EncryptionModel::keychainAccount(a.core->encryptionKeyId(code))] = {code, false};
  a.core->confirmEncryption(root, code);
  // The desk must sync first to send the sealed history; the laptop runs into it on its own next
  // sync.
  a.syncByButton();
  ASSERT_EQ(a.sync->errorMessage(), std::nullopt);
  b.syncByButton();
  EXPECT_TRUE(b.sync->errorMessage());
  EXPECT_TRUE(b.sync->isLocked());
  // The lock has to show on the toolbar button as well as in the model, so that the user sees it
  // without opening the settings.
  EXPECT_NE(b.part(sync_toolbar_names::kGitButton).get_tooltip_text().find("Locked"), std::string::npos);
  EXPECT_FALSE(a.sync->isLocked());
}

}  // namespace
}  // namespace wren::app

// A window's git remote sync controls in its header bar and its banners, over the real core: the
// git button appears with a configured remote and follows its state, is disabled while its sync
// runs, and the message banner reports the outcome, offering the settings for a missing token.
#include <gtest/gtest.h>

#include "document_window_fixture.hpp"
#include "fake_keychain.hpp"
#include "sync/gtk/git_remote_sync_install.hpp"
#include "widget_lookup.hpp"

namespace wren::app {
namespace {

using testing::findNamed;

class GitRemoteSyncGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.gitremote"); }
  void SetUp() override {
    app->connectKeychain(keychain);
    window = makeWindow(note, notes.str());
    window->present();
    ASSERT_TRUE(testing::spinUntil([&] { return window->get_mapped(); }));
  }
  void TearDown() override {
    testing::spinUntil([&] { return !model().isBusy(); });
    window->close();
  }
  SyncModel& model() { return *window->parts().find<SyncModel>(); }
  Gtk::Button& gitButton() {
    return *dynamic_cast<Gtk::Button*>(findNamed(*window, sync_toolbar_names::kGitButton));
  }
  Gtk::Widget& banner() { return *findNamed(*window, git_remote_names::kMessage); }
  std::string bannerText() {
    return dynamic_cast<Gtk::Label*>(findNamed(banner(), std::string(git_remote_names::kMessage) + ".text"))->get_text();
  }
  Gtk::Button& bannerPart(const char* part) {
    return *dynamic_cast<Gtk::Button*>(findNamed(banner(), std::string(git_remote_names::kMessage) + part));
  }

  std::shared_ptr<testing::FakeKeychain> keychain = std::make_shared<testing::FakeKeychain>();
  const std::string note = notes.write("Plan.md", "# Plan\n");
  std::unique_ptr<DocumentWindow> window;
};

TEST_F(GitRemoteSyncGui, TheGitButtonAppearsOnceARemoteIsSavedAndTheSuccessBannerCloses) {
  EXPECT_FALSE(gitButton().get_visible()) << "no remote, no folder sharing: nothing to sync with";
  model().setUrlDraft("https://git.example.org/ada/notes.git");
  model().setTokenDraft("tok-123");
  model().saveRemote();
  ASSERT_TRUE(gitButton().get_visible());
  EXPECT_EQ(gitButton().get_tooltip_text(), "Git remote \u2014 Not synced yet");
  auto* icon = dynamic_cast<Gtk::Image*>(gitButton().get_child());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->get_icon_name(), "content-loading-symbolic");
  EXPECT_TRUE(banner().get_visible());
  EXPECT_EQ(bannerText(), SyncModel::kSavedMessage);
  EXPECT_FALSE(bannerPart(".action").get_visible());
  bannerPart(".dismiss").activate();
  EXPECT_TRUE(testing::spinUntil([&] { return !banner().get_visible(); }));
  EXPECT_EQ(model().successMessage(), std::nullopt);
}

TEST_F(GitRemoteSyncGui, AMissingTokenOffersTheSettingsUnfoldedAtTheRemote) {
  core->setSyncRemote(notes.str(), "https://git.example.org/ada/notes.git", "ada");
  model().setWorkspaceRoot(std::nullopt);
  model().setWorkspaceRoot(notes.str());
  int opened = 0;
  window->parts().find<GitRemoteSyncInstall>()->setOpenSettings([&] { ++opened; });
  gitButton().activate();
  ASSERT_TRUE(testing::spinUntil([&] { return banner().get_visible(); }));
  EXPECT_EQ(bannerText(), SyncModel::kNoTokenMessage);
  ASSERT_TRUE(bannerPart(".action").get_visible());
  EXPECT_EQ(bannerPart(".action").get_label(), "Open Sync Settings");
  bannerPart(".action").activate();
  ASSERT_TRUE(testing::spinUntil([&] { return opened > 0; }));
  EXPECT_EQ(window->panels().settingsTab(), PanelState::SettingsTab::general);
  EXPECT_TRUE(window->panels().expandGitRemoteSettings());
  EXPECT_EQ(opened, 1);
}

TEST_F(GitRemoteSyncGui, TheGitButtonWaitsWhileItsSyncRunsAndAFailureOffersNoAction) {
  // Nobody listens on port 1: the run fails as a network failure.
  core->setSyncRemote(notes.str(), "https://127.0.0.1:1/notes.git", "ada");
  keychain->items["sync-token-" + notes.str()] = {"tok-123", false};
  model().setWorkspaceRoot(std::nullopt);
  model().setWorkspaceRoot(notes.str());
  // Clicked at once, so the state right after the press is seen before the run can end.
  g_signal_emit_by_name(gitButton().gobj(), "clicked");
  EXPECT_FALSE(gitButton().get_sensitive());
  EXPECT_NE(dynamic_cast<Gtk::Spinner*>(gitButton().get_child()), nullptr);
  ASSERT_TRUE(testing::spinUntil([&] { return !model().isBusy(); }));
  EXPECT_TRUE(gitButton().get_sensitive());
  ASSERT_TRUE(banner().get_visible());
  EXPECT_EQ(model().errorKind(), wrenfold_core::SyncError::network) << bannerText();
  EXPECT_FALSE(bannerPart(".action").get_visible());
  EXPECT_EQ(bannerText().find("tok-123"), std::string::npos);
}

TEST_F(GitRemoteSyncGui, TheFolderSyncMessageBannerShowsTheExchangesOutcomeUntilDismissed) {
  FolderSyncModel& folder = *window->parts().find<FolderSyncModel>();
  ASSERT_TRUE(testing::spinUntil([&] { return !folder.isBusy(); }));
  folder.sync(wrenfold_core::SyncTrigger::appForegrounded, true);
  ASSERT_TRUE(testing::spinUntil([&] { return !folder.isBusy(); }));
  Gtk::Widget& shown = *findNamed(*window, "rt.folderSync.message");
  ASSERT_TRUE(shown.get_visible());
  const std::string text =
      dynamic_cast<Gtk::Label*>(findNamed(shown, "rt.folderSync.message.text"))->get_text();
  EXPECT_EQ(text, folder.errorMessage().value_or(folder.successMessage().value_or("(none)")));
  dynamic_cast<Gtk::Button*>(findNamed(shown, "rt.folderSync.message.dismiss"))->activate();
  ASSERT_TRUE(testing::spinUntil([&] { return !shown.get_visible(); }));
  EXPECT_EQ(folder.errorMessage(), std::nullopt);
  EXPECT_EQ(folder.successMessage(), std::nullopt);
}

}  // namespace
}  // namespace wren::app

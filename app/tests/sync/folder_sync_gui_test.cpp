// A window runs folder sync when it becomes active and when it stops being active.
#include <gtest/gtest.h>

#include <filesystem>

#include "document_window_fixture.hpp"
#include "fake_keychain.hpp"
#include "sync/gtk/folder_sync_install.hpp"
#include "widget_lookup.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;

using testing::findNamed;

// Each test starts with sharing switched on and one saved version in the core, so the window's
// first exchange has something to publish.
class FolderSyncGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.foldersync"); }
  void SetUp() override {
    app->connectKeychain(std::make_shared<testing::FakeKeychain>());
    // The switch is stored under the workspace path. Without it, the exchanges a window starts by
    // itself would not run.
    app->userDefaults().setBoolean("wren.foldersync.enabled." + notes.str(), true);
    // A saved version for the window to publish.
    const auto session = core->newSession();
    session->setWorkspaceRoot(notes.str());
    session->openFile(note);
    session->setContent("# Plan\n\nsaved before the window opened\n");
    session->saveFile();
  }
  // Polled before the first export and after the folder is deleted. With the error code a missing
  // folder simply gives an empty loop and false, where the plain iterator would throw.
  bool published() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(notes.path() / ".wren" / "history", error))
      if (entry.path().extension() == ".pack") return true;
    return false;
  }

  const std::string note = notes.write("Plan.md", "# Plan\n");
};

TEST_F(FolderSyncGui, BecomingActiveAndLeavingTheWindowEachRunAnExchange) {
  auto window = makeWindow(note, notes.str());
  window->present();
  ASSERT_TRUE(testing::spinUntil([&] { return window->get_mapped(); }));
  // Focus is granted by the window manager and not by this process, so this wait has its own,
  // explicit limit.
  ASSERT_TRUE(testing::spinUntil([&] { return window->is_active(); }, std::chrono::seconds(5)))
      << "the window never became active";
  EXPECT_TRUE(testing::spinUntil([&] { return published(); })) << "activation publishes the first time";
  // A call made during a running exchange is dropped, so losing the focus too early would publish
  // nothing. Waiting also keeps the exchange from writing while the folder is being deleted.
  ASSERT_TRUE(testing::spinUntil([&] { return !window->parts().find<FolderSyncModel>()->isBusy(); }));

  // The provider lost the folder; another window takes the focus and the first one publishes again.
  fs::remove_all(notes.path() / ".wren");
  // The second window gets neither note nor workspace, so it has nothing to publish: a pack that
  // appears now comes from the first window.
  auto other = makeWindow(std::nullopt, std::nullopt);
  other->present();
  ASSERT_TRUE(testing::spinUntil([&] { return !window->is_active(); }, std::chrono::seconds(5)));
  EXPECT_TRUE(testing::spinUntil([&] { return published(); })) << "leaving the window publishes";
  other->close();
  window->close();
}

TEST_F(FolderSyncGui, AProvidersCopyBesideTheOpenNoteShowsInTheBannerUntilDismissed) {
  // Written before the window exists, so opening the note is enough to notice it.
  const std::string copy = notes.write("Plan (conflicted copy 2026-12-01 101500).md", "theirs");
  auto window = makeWindow(note, notes.str());
  window->present();
  Gtk::Widget* banner = nullptr;
  // The banner is looked up again on every turn because it may not exist yet; when the wait
  // succeeds, the pointer is set and the widget visible.
  ASSERT_TRUE(testing::spinUntil([&] {
    banner = findNamed(*window, "rt.folderSync.conflicts");
    return banner && banner->get_visible();
  }));
  auto* kept = dynamic_cast<Gtk::Label*>(findNamed(*banner, "rt.folderSync.conflicts.kept"));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->get_text(), "Plan (conflicted copy 2026-12-01 101500).md");
  dynamic_cast<Gtk::Button*>(findNamed(*banner, "rt.folderSync.conflicts.gotIt"))->activate();
  EXPECT_TRUE(testing::spinUntil([&] { return !banner->get_visible(); }));
  EXPECT_TRUE(fs::exists(copy)) << "the copy stays";
  window->close();
}

}  // namespace
}  // namespace wren::app

// The publish sheet of a whole window, opened from its "Publish" item: without a usable default it
// only says so; with one it publishes the open note to a loopback Ghost site at once, shows the
// progress and then the post's address. Keeps "screenshots/publish-sheet.png".
#include <gtest/gtest.h>

#include <filesystem>

#include "document_window_fixture.hpp"
#include "fake_keychain.hpp"
#include "ghost_site.hpp"
#include "publishing/gtk/publish_sheet.hpp"
#include "publishing/publishing_model.hpp"
#include "settings/gtk/settings_window.hpp"
#include "widget_lookup.hpp"
#include "x11_support.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace fs = std::filesystem;

class PublishSheetGui : public testing::DocumentWindowFixture {
 protected:
  static void SetUpTestSuite() { startApplication("com.wrenfold.tests.publish"); }
  void SetUp() override {
    app->connectKeychain(keychain);
    notes.write("Post.md", "# Hello\n\nA first post.\n");
    window = makeWindow((notes.path() / "Post.md").string(), notes.str());
    window->present();
    ASSERT_TRUE(testing::spinUntil([&] { return window->get_title() == "Post.md"; }));
  }
  void TearDown() override {
    testing::spinUntil([&] { return !window->parts().find<PublishingModel>()->isPublishing(); });
    window->parts().find<PublishingModel>()->setShowingPublishSheet(false);
    window.reset();
    testing::spinFor(std::chrono::milliseconds(50));
  }
  Gtk::Window* sheet() {
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
      if (std::string(shown->get_name()) == publish_sheet_names::kSheet && shown->get_visible()) return shown;
    }
    return nullptr;
  }
  template <class W = Gtk::Widget>
  W& part(const char* name) {
    auto* found = dynamic_cast<W*>(testing::findNamed(*sheet(), name));
    if (!found) throw std::runtime_error(std::string("no widget named ") + name);
    return *found;
  }
  std::string text(const char* name) { return part<Gtk::Label>(name).get_text(); }
  static fs::path screenshotFolder() {
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "screenshots";
    fs::create_directories(folder);
    return folder;
  }

  std::shared_ptr<testing::FakeKeychain> keychain = std::make_shared<testing::FakeKeychain>();
  std::unique_ptr<DocumentWindow> window;
};

TEST_F(PublishSheetGui, WithoutADefaultTheSheetOnlySaysSo) {
  ASSERT_TRUE(window->activate_action("win.publish"));
  ASSERT_TRUE(testing::spinUntil([&] { return sheet() && sheet()->get_mapped(); }));
  EXPECT_TRUE(part(publish_sheet_names::kNoDefault).get_visible());
  EXPECT_FALSE(part(publish_sheet_names::kTarget).get_visible());
  EXPECT_FALSE(part(publish_sheet_names::kPublish).get_sensitive());
  EXPECT_EQ(std::string(part<Gtk::Button>(publish_sheet_names::kClose).get_label()), "Cancel");
  part<Gtk::Button>(publish_sheet_names::kClose).activate();
  ASSERT_TRUE(testing::spinUntil([&] { return sheet() == nullptr; }));
  EXPECT_FALSE(window->parts().find<PublishingModel>()->showingPublishSheet());
}

TEST_F(PublishSheetGui, SettingsLeadsToTheSettingsWindowOnItsPublishingTab) {
  ActionHandlers handlers;
  addSettingsAction(handlers, *application, *app);
  handlers.install(*application, "app");
  ASSERT_TRUE(window->activate_action("win.publish"));
  ASSERT_TRUE(testing::spinUntil([&] { return sheet() && sheet()->get_mapped(); }));
  part<Gtk::Button>(publish_sheet_names::kSettings).activate();
  Gtk::Window* settings = nullptr;
  ASSERT_TRUE(testing::spinUntil([&] {
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
      if (std::string(shown->get_name()) == settings_names::kWindow && shown->get_mapped()) settings = shown;
    }
    return settings != nullptr;
  }));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_FALSE(window->parts().find<PublishingModel>()->showingPublishSheet());
  EXPECT_EQ(window->panels().settingsTab(), PanelState::SettingsTab::publishing);
  gtk_window_destroy(settings->gobj());
}

TEST_F(PublishSheetGui, TheMenuItemPublishesToTheDefaultProfileAndShowsWhereThePostIs) {
  wren::testing::GhostSite site;
  site.hold_posts = true;
  auto& publishing = *window->parts().find<PublishingModel>();
  ASSERT_TRUE(publishing.addProfile(core::PublishingProfile{"p", "Garden Blog", core::PublishingPlatform::ghost,
                                                            site.server.url("/blog/"), wren::testing::ghost_api_key,
                                                            true}));
  publishing.setDefaultProfile("p");

  ASSERT_TRUE(window->activate_action("win.publish"));
  ASSERT_TRUE(testing::spinUntil([&] { return sheet() && sheet()->get_mapped(); }));
  // Already publishing when it appears.
  EXPECT_TRUE(part(publish_sheet_names::kProgress).get_visible());
  EXPECT_FALSE(part(publish_sheet_names::kPublish).get_sensitive());
  EXPECT_TRUE(part(publish_sheet_names::kTarget).get_visible());
  site.hold_posts = false;

  ASSERT_TRUE(testing::spinUntil([&] { return part(publish_sheet_names::kResult).get_visible(); }));
  EXPECT_EQ(text(publish_sheet_names::kResult), "https://blog.example/hello/");
  EXPECT_FALSE(part(publish_sheet_names::kProgress).get_visible());
  EXPECT_EQ(std::string(part<Gtk::Button>(publish_sheet_names::kClose).get_label()), "Close");
  EXPECT_TRUE(part(publish_sheet_names::kPublish).get_sensitive());
  const fs::path png = screenshotFolder() / "publish-sheet.png";
  // Polled until the sheet is drawn: its text stands out from its background.
  ASSERT_TRUE(testing::spinUntil([&] {
    const auto shot = testing::Screenshot::take(*sheet(), png.string());
    return shot && shot->inkIn(0, 0, sheet()->get_width(), sheet()->get_height(), shot->at(2, 2)) > 500;
  })) << "the sheet never showed in " << png;

  // Opened again while nothing publishes, the earlier result is gone.
  part<Gtk::Button>(publish_sheet_names::kClose).activate();
  ASSERT_TRUE(testing::spinUntil([&] { return sheet() == nullptr; }));
  publishing.setDefaultProfile("");
  ASSERT_TRUE(window->activate_action("win.publish"));
  ASSERT_TRUE(testing::spinUntil([&] { return sheet() && sheet()->get_mapped(); }));
  EXPECT_FALSE(part(publish_sheet_names::kResult).get_visible());
  EXPECT_EQ(std::string(part<Gtk::Button>(publish_sheet_names::kClose).get_label()), "Cancel");
}

}  // namespace
}  // namespace wren::app

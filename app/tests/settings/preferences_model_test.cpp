// The app's preferences on the real core: applied once, as the first window loads its state; saves
// now or after half a second, with a window's part or without one.
#include <gtest/gtest.h>

#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
using namespace std::chrono_literals;

class PreferencesTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  core::UserPreferences stored() { return app->core()->getPreferences(); }
  void store(double fontSize) {
    auto prefs = stored();
    prefs.editorFontSize = fontSize;
    app->core()->savePreferences(prefs);
  }
};

TEST_F(PreferencesTest, OnlyTheFirstWindowAppliesTheStoredPreferences) {
  store(18);
  auto first = makeModel();
  EXPECT_TRUE(preferences().loaded());
  EXPECT_EQ(app->appearance().fontSize(), 18);
  app->appearance().setFontSize(21);  // changed in the first window's settings, not saved yet
  auto second = makeModel();
  EXPECT_EQ(app->appearance().fontSize(), 21) << "a second window does not reset it";
}

TEST_F(PreferencesTest, ASaveWritesTheAppearanceAndRefreshesTheResolvedTheme) {
  auto model = makeModel();
  app->appearance().setTheme(core::AppTheme{core::AppTheme::Dark{}});
  app->appearance().setFontSize(16);
  model->setOutsideChangeMerge(core::OutsideChangeMerge::review);
  preferences().save(model->preferencesPart());
  const auto prefs = stored();
  EXPECT_EQ(prefs.selectedTheme, core::AppTheme{core::AppTheme::Dark{}});
  EXPECT_EQ(prefs.editorFontSize, 16);
  EXPECT_EQ(prefs.outsideChangeMerge, core::OutsideChangeMerge::review);
  EXPECT_TRUE(app->appearance().resolvedTheme().isDark);
}

// Settings with no window open: the app's part is written, the window's stored values stay.
TEST_F(PreferencesTest, ASaveWithoutItsWindowWritesTheAppsPartAndKeepsTheWindowsStoredValues) {
  auto model = makeModel();
  model->setOutsideChangeMerge(core::OutsideChangeMerge::review);
  preferences().save(model->preferencesPart());
  model->setOutsideChangeMerge(core::OutsideChangeMerge::automatic);  // not saved
  auto part = model->preferencesPart();
  settle();
  model.reset();
  app->appearance().setFontSize(22);
  preferences().save(part);
  EXPECT_EQ(stored().editorFontSize, 22);
  EXPECT_EQ(stored().outsideChangeMerge, core::OutsideChangeMerge::review);
}

TEST_F(PreferencesTest, SeveralRequestsGiveOneSaveHalfASecondAfterTheLast) {
  auto model = makeModel();
  for (double size : {15.0, 16.0, 17.0}) {
    app->appearance().setFontSize(size);
    preferences().scheduleSave(model->preferencesPart());
    clock.advance(100ms);
  }
  clock.advance(399ms);
  EXPECT_EQ(stored().editorFontSize, 14) << "nothing is written while requests keep coming";
  clock.advance(1ms);
  EXPECT_EQ(stored().editorFontSize, 17);
  EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(PreferencesTest, LoadingTheStateRunsAPendingSaveFirst) {
  auto model = makeModel();
  app->appearance().setFontSize(19);
  model->setOutsideChangeMerge(core::OutsideChangeMerge::review);
  preferences().scheduleSave(model->preferencesPart());
  model->newDocument();  // loads the window's state again from the core
  settle();
  EXPECT_EQ(stored().editorFontSize, 19);
  EXPECT_EQ(model->outsideChangeMerge(), core::OutsideChangeMerge::review) << "the user's choice survives the load";
  clock.advance(1s);
  EXPECT_EQ(stored().editorFontSize, 19);
}

TEST_F(PreferencesTest, NoSaveRunsWhileThePreferencesFileHoldsAnApiKey) {
  // As an older version left it; the core itself never writes a key.
  const std::string before =
      R"({"selected_theme":"System","editor_font_size":14,"selected_syntax_theme":"Default",)"
      R"("ai_config":{"provider":"p","endpoint":"e","model":"m","api_key":"sk-stored-key"}})";
  const std::string file = appData.write("preferences.json", before);
  ASSERT_EQ(stored().aiConfig.apiKey, "sk-stored-key");
  auto model = makeModel();
  app->appearance().setFontSize(20);
  preferences().save(model->preferencesPart());
  preferences().scheduleSave(model->preferencesPart());
  clock.advance(1s);
  EXPECT_EQ(wren::testing::read_all(file), before) << "the key is never dropped";
}

TEST_F(PreferencesTest, ARecentsAnnouncementReloadsEveryWindowsLists) {
  auto first = makeModel();
  auto second = makeModel();
  const std::string note = notes.write("Note.md", "# Note\n");
  first->openPath(note);  // joins the recent files
  settle();
  EXPECT_EQ(first->recentFiles(), app->core()->getRecentFiles());
  ASSERT_FALSE(app->core()->getRecentFiles().empty());
  EXPECT_EQ(second->recentFiles(), app->core()->getRecentFiles());
}

}  // namespace
}  // namespace wren::app

/*
 * Checks that the core's theme calls work on the "themes" folder inside its data directory, and
 * that the current theme is looked up from the saved preference. A user theme is taken through
 * saving, listing, resolving and deleting in that order.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "error.hpp"
#include "lib.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

using testing::TempDir;

TEST(WrenCoreThemes, ForwardToTheEngineWithTheThemesFolder) {
  TempDir dir;
  WrenCore core = WrenCore::new_(dir.str());
  EXPECT_EQ(core.get_available_themes(), theme::ThemeEngine::available_themes());
  EXPECT_FALSE(core.user_theme_exists("Mine"));

  auto mine = *theme::builtin_theme("Nord");
  // The saved name is cleaned: the outer spaces and the question mark go, leaving "Mine" as both
  // theme and file name.
  mine.name = " Mine? ";
  EXPECT_EQ(core.save_user_theme(mine), "Mine");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "themes" / "Mine.toml"));
  EXPECT_TRUE(core.user_theme_exists("Mine"));
  const auto listed = core.list_themes();
  ASSERT_EQ(listed.size(), 6u);
  EXPECT_EQ(listed.back(), (theme::ThemeListing{"Mine", false, mine.is_dark}));
  EXPECT_EQ(core.resolve_theme("Mine", false).accent, mine.accent);
  EXPECT_EQ(core.resolve_theme("System", true).name, "Dark");

  auto built_in = mine;
  // Built-in names are reserved regardless of case, so "dark" is refused because of "Dark".
  built_in.name = "dark";
  EXPECT_THROW(core.save_user_theme(built_in), WrenError);
  core.delete_user_theme("Mine");
  EXPECT_FALSE(core.user_theme_exists("Mine"));
  EXPECT_EQ(core.resolve_theme("Mine", false).name, "Light");
}

TEST(WrenCoreThemes, TheCurrentThemeFollowsThePreference) {
  TempDir dir;
  WrenCore core = WrenCore::new_(dir.str());
  EXPECT_EQ(core.get_current_theme_tokens().name, "Light");
  auto prefs = core.get_preferences();
  prefs.selected_theme = preferences::AppTheme::named("Dracula");
  core.save_preferences(prefs);
  EXPECT_EQ(core.get_current_theme_tokens(), *theme::builtin_theme("Dracula"));
  EXPECT_EQ(core.get_theme_tokens(preferences::AppTheme::dark()).name, "Dark");
}

}  // namespace
}  // namespace wren

// The app model and the appearance on the real core: stored preferences applied, the
// resolved theme following the selected theme and the system's appearance.
#include <gtest/gtest.h>

#include "app_themes.hpp"

#include "settings/preferences_model.hpp"
#include "shell/app_model.hpp"
#include "support/manual_scheduler.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
using wren::testing::TempDir;


// Loading is a step of its own: the model built on a folder that already holds 17 and Dark still
// shows 14 and System, and only loadOnce brings the stored values in.
TEST(AppModel, StartsWithTheBuiltInLightLookAndAppliesTheStoredPreferences) {
  TempDir data;
  {
    // The writer lives in this block only, so it is gone before the app model opens its own core
    // on the same folder.
    core::WrenCore writer(data.str());
    auto prefs = writer.getPreferences();
    prefs.editorFontSize = 17;
    prefs.selectedTheme = testing::kDarkTheme;
    prefs.selectedSyntaxTheme = core::SyntaxTheme::monokai;
    writer.savePreferences(prefs);
  }
  AppModel app(data.str());
  AppearanceModel& look = app.appearance();
  EXPECT_EQ(look.fontSize(), 14.0);
  EXPECT_EQ(look.theme(), testing::kSystemTheme);
  EXPECT_EQ(look.resolvedTheme(), AppearanceModel::builtInLightTokens());
  EXPECT_EQ(look.resolvedTheme().editorSelection, "#007aff33");

  int notices = 0;
  look.changed.connect([&] { ++notices; });
  ManualScheduler clock;
  PreferencesModel(app, clock).loadOnce();
  EXPECT_EQ(look.fontSize(), 17.0);
  EXPECT_EQ(look.theme(), testing::kDarkTheme);
  EXPECT_EQ(look.syntaxTheme(), core::SyntaxTheme::monokai);
  // The system counts as light here (false), so the dark tokens come from the chosen theme alone.
  EXPECT_EQ(look.resolvedTheme(), app.core()->resolveTheme("Dark", false));
  EXPECT_TRUE(look.resolvedTheme().isDark);
  EXPECT_EQ(look.availableThemes(), app.core()->listThemes());
  EXPECT_FALSE(look.availableThemes().empty());
  // A lower bound: font size, theme and resolved tokens all differ from the values checked above,
  // and other properties may add notices of their own.
  EXPECT_GE(notices, 4);
}

TEST(AppModel, OnlyTheThemeSystemFollowsTheSystemAppearance) {
  struct Case {
    core::AppTheme theme;
    bool followsSystem;
  };
  const Case cases[] = {{testing::kSystemTheme, true}, {testing::kLightTheme, false}, {testing::kDarkTheme, false}};
  for (const auto& [theme, followsSystem] : cases) {
    TempDir data;
    AppModel app(data.str());
    app.appearance().setTheme(theme);
    app.refreshResolvedTheme();
    // A copy, not a reference: after refers to the live tokens, and a reference taken here would
    // be compared with itself.
    const core::ThemeTokens before = app.appearance().resolvedTheme();
    app.systemAppearanceChanged(true);
    EXPECT_TRUE(app.systemIsDark());
    const core::ThemeTokens& after = app.appearance().resolvedTheme();
    EXPECT_EQ(after != before, followsSystem) << AppModel::themeName(theme);
    // followsSystem doubles as the dark flag: System must now equal its dark resolution, while
    // Light and Dark must still equal what they gave under a light system.
    EXPECT_EQ(after, app.core()->resolveTheme(AppModel::themeName(theme), followsSystem))
        << AppModel::themeName(theme);
  }
}

TEST(AppModel, AThemeThatNoLongerExistsResolvesToTheCoresFallback) {
  TempDir data;
  AppModel app(data.str());
  app.appearance().setTheme(testing::namedTheme("Gone Theme"));
  app.refreshResolvedTheme();
  const core::ThemeTokens& tokens = app.appearance().resolvedTheme();
  EXPECT_EQ(tokens, app.core()->resolveTheme("Gone Theme", false));
  // Without these two checks, an empty set of tokens on both sides of the comparison would pass.
  EXPECT_FALSE(tokens.bgPrimary.empty());
  EXPECT_FALSE(tokens.editorBg.empty());
}

TEST(AppearanceModel, PreferredColourScheme) {
  struct Case {
    core::AppTheme theme;
    bool resolvedDark;
    ColorSchemePreference expected;
  };
  const Case cases[] = {
      {testing::kSystemTheme, true, ColorSchemePreference::followSystem},
      {testing::kSystemTheme, false, ColorSchemePreference::followSystem},
      {testing::kLightTheme, false, ColorSchemePreference::light},
      {testing::kDarkTheme, true, ColorSchemePreference::dark},
      {testing::namedTheme("Midnight"), true, ColorSchemePreference::dark},
      {testing::namedTheme("Paper"), false, ColorSchemePreference::light},
  };
  for (const auto& [theme, resolvedDark, expected] : cases) {
    AppearanceModel look;
    look.setTheme(theme);
    // Only isDark is changed on a copy of the current tokens, so the cases need no core and no
    // theme of that name. System ignores the flag; the others follow it, as Midnight with true
    // gives dark.
    auto tokens = look.resolvedTheme();
    tokens.isDark = resolvedDark;
    look.setResolvedTheme(tokens);
    EXPECT_EQ(preferredColorScheme(look), expected) << AppModel::themeName(theme);
  }
}

TEST(AppearanceModel, AWriteThatChangesNothingNotifiesNobody) {
  AppearanceModel look;
  int notices = 0;
  look.changed.connect([&] { ++notices; });
  // The three writes repeat the starting values. The write of 16 afterwards shows that the signal
  // is connected, so the zero means something.
  look.setFontSize(14);
  look.setTheme(testing::kSystemTheme);
  look.setResolvedTheme(AppearanceModel::builtInLightTokens());
  EXPECT_EQ(notices, 0);
  look.setFontSize(16);
  EXPECT_EQ(notices, 1);
}

}  // namespace
}  // namespace wren::app

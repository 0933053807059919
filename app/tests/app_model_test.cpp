// The app model and the appearance on the real core: stored preferences applied once, the
// resolved theme following the selected theme and the system's appearance.
#include <gtest/gtest.h>

#include "shell/app_model.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
using wren::testing::TempDir;

core::AppTheme named(std::string name) { return core::AppTheme{core::AppTheme::Named{std::move(name)}}; }
const core::AppTheme kSystem{core::AppTheme::System{}};
const core::AppTheme kLight{core::AppTheme::Light{}};
const core::AppTheme kDark{core::AppTheme::Dark{}};

TEST(AppModel, StartsWithTheBuiltInLightLookAndAppliesTheStoredPreferences) {
  TempDir data;
  {
    // The writer has a scope of its own, so it is gone before AppModel is built on the same
    // folder.
    core::WrenCore writer(data.str());
    auto prefs = writer.getPreferences();
    prefs.editorFontSize = 17;
    prefs.selectedTheme = kDark;
    prefs.selectedSyntaxTheme = core::SyntaxTheme::monokai;
    writer.savePreferences(prefs);
  }
  AppModel app(data.str());
  AppearanceModel& look = app.appearance();
  // Construction alone applies nothing stored: the 17 and Dark written above must show only after
  // loadPreferences().
  EXPECT_EQ(look.fontSize(), 14.0);
  EXPECT_EQ(look.theme(), kSystem);
  EXPECT_EQ(look.resolvedTheme(), AppearanceModel::builtInLightTokens());
  EXPECT_EQ(look.resolvedTheme().editorSelection, "#007aff33");

  int notices = 0;
  look.changed.connect([&] { ++notices; });
  app.loadPreferences();
  EXPECT_EQ(look.fontSize(), 17.0);
  EXPECT_EQ(look.theme(), kDark);
  EXPECT_EQ(look.syntaxTheme(), core::SyntaxTheme::monokai);
  // The second argument is whether the system is dark. It is false here, yet Dark must still
  // resolve to a dark theme.
  EXPECT_EQ(look.resolvedTheme(), app.core()->resolveTheme("Dark", false));
  EXPECT_TRUE(look.resolvedTheme().isDark);
  EXPECT_EQ(look.availableThemes(), app.core()->listThemes());
  EXPECT_FALSE(look.availableThemes().empty());
  // Font size, theme, syntax theme and resolved tokens all changed, hence at least four notices;
  // further ones are allowed.
  EXPECT_GE(notices, 4);
}

TEST(AppModel, OnlyTheThemeSystemFollowsTheSystemAppearance) {
  struct Case {
    core::AppTheme theme;
    bool followsSystem;
  };
  const Case cases[] = {{kSystem, true}, {kLight, false}, {kDark, false}};
  for (const auto& [theme, followsSystem] : cases) {
    TempDir data;
    AppModel app(data.str());
    app.appearance().setTheme(theme);
    app.refreshResolvedTheme();
    // A copy and not a reference, because the comparison below needs the tokens as they were
    // before the system switched.
    const core::ThemeTokens before = app.appearance().resolvedTheme();
    app.systemAppearanceChanged(true);
    EXPECT_TRUE(app.systemIsDark());
    const core::ThemeTokens& after = app.appearance().resolvedTheme();
    EXPECT_EQ(after != before, followsSystem) << AppModel::themeName(theme);
    // The flag doubles as the expected argument: the system is now dark, so System must match what
    // true gives, while Light and Dark must match what false gives.
    EXPECT_EQ(after, app.core()->resolveTheme(AppModel::themeName(theme), followsSystem))
        << AppModel::themeName(theme);
  }
}

TEST(AppModel, AThemeThatNoLongerExistsResolvesToTheCoresFallback) {
  TempDir data;
  AppModel app(data.str());
  app.appearance().setTheme(named("Gone Theme"));
  app.refreshResolvedTheme();
  const core::ThemeTokens& tokens = app.appearance().resolvedTheme();
  // Comparing with the core's own answer leaves open which theme the fallback is; the two checks
  // after it rule out empty colours.
  EXPECT_EQ(tokens, app.core()->resolveTheme("Gone Theme", false));
  EXPECT_FALSE(tokens.bgPrimary.empty());
  EXPECT_FALSE(tokens.editorBg.empty());
}

TEST(AppearanceModel, PreferredColourScheme) {
  struct Case {
    core::AppTheme theme;
    bool resolvedDark;
    ColorSchemePreference expected;
  };
  // A named theme takes its scheme from the resolved tokens: Midnight with isDark true gives dark.
  // System ignores the tokens, so both of its rows give followSystem.
  const Case cases[] = {
      {kSystem, true, ColorSchemePreference::followSystem},
      {kSystem, false, ColorSchemePreference::followSystem},
      {kLight, false, ColorSchemePreference::light},
      {kDark, true, ColorSchemePreference::dark},
      {named("Midnight"), true, ColorSchemePreference::dark},
      {named("Paper"), false, ColorSchemePreference::light},
  };
  for (const auto& [theme, resolvedDark, expected] : cases) {
    AppearanceModel look;
    look.setTheme(theme);
    // Only isDark is changed on a copy of the built-in tokens, so nothing else in them can account
    // for a different result.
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
  // These three values are what a new model already holds, so each setter gets an equal value. The
  // 16 further down differs and must bring exactly one notice.
  look.setFontSize(14);
  look.setTheme(kSystem);
  look.setResolvedTheme(AppearanceModel::builtInLightTokens());
  EXPECT_EQ(notices, 0);
  look.setFontSize(16);
  EXPECT_EQ(notices, 1);
}

}  // namespace
}  // namespace wren::app

// The theme editor's working copy on the real core: what it starts from, how edits and share
// strings change it, why saving is blocked, when a replace is asked, and what a save, a delete or
// a close without either leaves behind.
#include <gtest/gtest.h>

#include "app_themes.hpp"

#include <filesystem>

#include "settings/preferences_model.hpp"
#include "settings/theme_editor_model.hpp"
#include "support/manual_scheduler.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
using wren::testing::TempDir;


// Finds a field by its string id. An unknown id throws, so a misspelt one fails the test at once.
// The returned reference points into the list from allThemeFields() and is good for as long as
// that list lives.
const ThemeField& field(const std::string& id) {
  for (const auto& f : allThemeFields())
    if (f.id == id) return f;
  throw std::out_of_range(id);
}

class ThemeEditorModelTest : public ::testing::Test {
 protected:
  // The PreferencesModel is a temporary, gone at the end of the statement; what the tests build on
  // is what loadOnce() leaves in app. Both app and clock are built by then, as members are
  // initialised before the constructor body runs.
  ThemeEditorModelTest() { PreferencesModel(app, clock).loadOnce(); }

  // A user theme on disk and in the list, built from a built-in's colours.
  void addUserTheme(const std::string& name, const std::string& accent = "#123456") {
    // Takes a complete set of colours from Nord, then changes name and accent, so the theme saved
    // has a value for every token.
    core::ThemeTokens tokens = app.core()->resolveTheme("Nord", false);
    tokens.name = name;
    tokens.accent = accent;
    app.core()->saveUserTheme(tokens);
    // The save goes straight to the core, past the app's models, so the appearance's list has to
    // be refreshed by hand here.
    app.appearance().setAvailableThemes(app.core()->listThemes());
  }
  void select(core::AppTheme theme) {
    app.appearance().setTheme(std::move(theme));
    // Selecting a theme and resolving its colours are two steps. The editor starts from the
    // resolved colours, so open() must come after this one.
    app.refreshResolvedTheme();
  }
  std::unique_ptr<ThemeEditorModel> open() {
    // The callback stands in for writing the preferences and just counts its calls. It captures
    // the fixture, so the model must not outlive the test.
    return std::make_unique<ThemeEditorModel>(app, [this] { ++persisted; });
  }
  // Counts writes of the app's look from here on.
  void countPreviewWrites() {
    // Each call adds another connection, so one change counts twice after two calls. A test that
    // expects an exact number above zero calls this once.
    app.appearance().changed.connect([this] { ++lookChanges; });
  }

  // Declared before app because members are built in order: app needs the folder's path, and the
  // folder must outlast it on the way down.
  TempDir data;
  AppModel app{data.str()};
  ManualScheduler clock;
  int persisted = 0;
  int lookChanges = 0;
};

TEST_F(ThemeEditorModelTest, StartsFromTheThemeInForceAndNamesOnlyAUserTheme) {
  addUserTheme("Ocean");
  struct Case {
    core::AppTheme selected;
    std::string name;
    bool editing;
  };
  const Case cases[] = {
      {testing::kSystemTheme, "", false}, {testing::kLightTheme, "", false}, {testing::kDarkTheme, "", false}, {testing::namedTheme("Nord"), "", false}, {testing::namedTheme("Ocean"), "Ocean", true},
  };
  // All cases share one app, and each opens a new model on the theme just selected.
  for (const Case& c : cases) {
    select(c.selected);
    const core::ThemeTokens inForce = app.appearance().resolvedTheme();
    // Reset after select(), since the counters connected by earlier cases are still listening and
    // would count the selection itself. What remains is what open() causes, and for an expected
    // zero it doesn't matter how many counters listen.
    lookChanges = 0;
    countPreviewWrites();
    auto model = open();
    const std::string label = AppModel::themeName(c.selected);
    EXPECT_EQ(model->tokens(), inForce) << label;
    EXPECT_EQ(model->themeString(), core::themeToShareString(inForce)) << label;
    EXPECT_EQ(model->contrastWarnings(), core::themeContrastWarnings(inForce)) << label;
    EXPECT_EQ(model->name(), c.name) << label;
    EXPECT_EQ(model->editingName().has_value(), c.editing) << label;
    EXPECT_FALSE(model->parseError()) << label;
    EXPECT_EQ(lookChanges, 0) << label << ": opening wrote the app's look";
  }
}

TEST_F(ThemeEditorModelTest, AColourEditPreviewsAndReencodesButAnEqualOneDoesNothing) {
  auto model = open();
  // Leaves an error and a text that doesn't match the tokens, so the steps below can tell an edit
  // that did nothing from one that re-encoded the theme.
  model->applyThemeString("not a theme");
  ASSERT_TRUE(model->parseError());
  countPreviewWrites();

  const std::string same = model->tokens().accent;
  model->setHex(same, field("accent"));
  EXPECT_TRUE(model->parseError()) << "an equal colour cleared the error";
  EXPECT_EQ(model->themeString(), "not a theme");
  EXPECT_EQ(lookChanges, 0);

  // A real change replaces the rejected text with the string for the new tokens, which also ends
  // the parse error, and reaches the app's look in exactly one write.
  model->setHex("#FF00FF", field("accent"));
  EXPECT_EQ(model->tokens().accent, "#FF00FF");
  EXPECT_FALSE(model->parseError());
  EXPECT_EQ(model->themeString(), core::themeToShareString(model->tokens()));
  EXPECT_EQ(app.appearance().resolvedTheme().accent, "#FF00FF");
  EXPECT_EQ(lookChanges, 1);
}

TEST_F(ThemeEditorModelTest, TheModeSwitchSetsTheEditorThemeAndClearsAParseError) {
  // Starts light so that setDark(true) is a real change of mode.
  select(testing::kLightTheme);
  auto model = open();
  model->applyThemeString("garbage");
  model->setDark(true);
  EXPECT_TRUE(model->tokens().isDark);
  // The editor's theme is part of the tokens and has to move with the mode: "vs-dark" for dark,
  // "vs" for light.
  EXPECT_EQ(model->tokens().monacoTheme, "vs-dark");
  EXPECT_FALSE(model->parseError());
  EXPECT_TRUE(app.appearance().resolvedTheme().isDark);
  model->setDark(false);
  EXPECT_EQ(model->tokens().monacoTheme, "vs");
}

TEST_F(ThemeEditorModelTest, AShareStringThatParsesReplacesTheColoursButKeepsTheNameAndTheText) {
  select(testing::kLightTheme);
  auto model = open();
  core::ThemeTokens dracula = app.core()->resolveTheme("Dracula", false);
  // The added spaces show that decoding tolerates them while the text field keeps what was typed,
  // character for character.
  const std::string typed = "  " + core::themeToShareString(dracula) + "  ";
  model->applyThemeString(typed);
  ASSERT_FALSE(model->parseError()) << *model->parseError();
  EXPECT_EQ(model->themeString(), typed);
  // The colours now come from Dracula, but the working copy is still called what it was when
  // opened.
  EXPECT_EQ(model->tokens().name, "Light");
  EXPECT_EQ(model->tokens().bgPrimary, core::themeFromShareString(typed, "Light").bgPrimary);
  EXPECT_EQ(model->tokens().isDark, dracula.isDark);
  EXPECT_EQ(app.appearance().resolvedTheme(), model->tokens());

  const core::ThemeTokens before = model->tokens();
  // Half a share string can't be decoded. The error is set while the tokens and the preview stay
  // at the last string that parsed, so a half-typed paste doesn't disturb the look.
  model->applyThemeString(typed.substr(0, typed.size() / 2));
  ASSERT_TRUE(model->parseError());
  EXPECT_FALSE(model->parseError()->empty());
  EXPECT_EQ(model->tokens(), before);
  EXPECT_EQ(app.appearance().resolvedTheme(), before);
}

TEST_F(ThemeEditorModelTest, SaveIsBlockedForAParseErrorFirstThenAMissingThenABuiltInName) {
  auto model = open();
  struct Case {
    std::string name;
    std::optional<std::string> reason;
  };
  // The name is trimmed and compared without regard to case, yet quoted as typed: "  SYSTEM " is
  // reported as “SYSTEM”. The whole name must match, so "Nordic" passes although it begins with
  // "Nord".
  const Case cases[] = {
      {"", "Give the theme a name."},
      {" \t\n ", "Give the theme a name."},
      {"system", "\u201Csystem\u201D is a built-in theme name; choose another."},
      {"  SYSTEM ", "\u201CSYSTEM\u201D is a built-in theme name; choose another."},
      {"dark", "\u201Cdark\u201D is a built-in theme name; choose another."},
      {"NoRd", "\u201CNoRd\u201D is a built-in theme name; choose another."},
      {"Nordic", std::nullopt},
  };
  for (const Case& c : cases) {
    model->setName(c.name);
    EXPECT_EQ(model->saveBlockedReason(), c.reason) << "name '" << c.name << "'";
  }
  // Now both reasons apply, an empty name and a bad string, and the string's is the one reported.
  // save() refuses on the same grounds, before the persist callback is reached.
  model->setName("");
  model->applyThemeString("garbage");
  EXPECT_EQ(model->saveBlockedReason(), "Fix the theme string before saving.");
  EXPECT_FALSE(model->save());
  EXPECT_EQ(persisted, 0);
}

TEST_F(ThemeEditorModelTest, AsksBeforeReplacingAnotherUserThemeByTheCoresCleanedName) {
  addUserTheme("Ocean");
  addUserTheme("Forest");
  // Forest and Ocean are both on disk; opening on Forest is what exempts its name from the
  // question.
  select(testing::namedTheme("Forest"));
  auto model = open();
  struct Case {
    std::string name;
    bool asks;
  };
  const Case cases[] = {
      {"Forest", false},    // the theme being edited
      {" Forest ", false},  // the same, trimmed
      {"Ocean", true},
      {"Oce/an", true},     // the core drops the slash: the same file
      {"Lagoon", false},
      {"Dark", false},      // blocked, so nothing to ask
  };
  for (const Case& c : cases) {
    model->setName(c.name);
    EXPECT_EQ(model->needsReplaceConfirmation(), c.asks) << c.name;
  }
}

TEST_F(ThemeEditorModelTest, SavingSelectsTheSavedThemeReloadsTheListAndPersistsOnce) {
  select(testing::kDarkTheme);
  auto model = open();
  model->setHex("#224466", field("bg_primary"));
  // Trimmed on saving, so the selection, the list and the resolved look all say "Night Sky".
  model->setName("  Night Sky ");
  ASSERT_TRUE(model->save());
  EXPECT_TRUE(model->committed());
  EXPECT_FALSE(model->saveError());
  EXPECT_EQ(app.appearance().theme(), testing::namedTheme("Night Sky"));
  const auto& themes = app.appearance().availableThemes();
  EXPECT_TRUE(std::any_of(themes.begin(), themes.end(), [](auto& t) { return t.name == "Night Sky" && !t.isBuiltin; }));
  EXPECT_EQ(app.appearance().resolvedTheme().bgPrimary, "#224466");
  EXPECT_EQ(app.appearance().resolvedTheme().name, "Night Sky");
  EXPECT_EQ(model->tokens().name, "Dark") << "the working copy keeps its own name";
  EXPECT_EQ(persisted, 1);

  // Closing after a commit leaves the saved theme on screen.
  model->closeWithoutCommit();
  EXPECT_EQ(app.appearance().resolvedTheme().bgPrimary, "#224466");
}

TEST_F(ThemeEditorModelTest, AFailedSaveShowsTheCoresSentenceAndALaterSaveClearsIt) {
  auto model = open();
  // setHex() takes the text unchecked, and no blocked reason covers it, so the refusal comes from
  // the save itself. The selection stays on System and nothing is persisted.
  model->setHex("not a colour", field("accent"));
  model->setName("Broken");
  EXPECT_FALSE(model->save());
  ASSERT_TRUE(model->saveError());
  EXPECT_FALSE(model->saveError()->empty());
  EXPECT_FALSE(model->committed());
  EXPECT_EQ(app.appearance().theme(), testing::kSystemTheme);
  EXPECT_EQ(persisted, 0);

  // The same model tries again with its name kept; correcting the colour is enough.
  model->setHex("#00AA00", field("accent"));
  EXPECT_TRUE(model->save());
  EXPECT_FALSE(model->saveError());
  EXPECT_EQ(persisted, 1);
}

TEST_F(ThemeEditorModelTest, DeletingTheEditedThemeGoesBackToSystem) {
  addUserTheme("Ocean");
  select(testing::namedTheme("Ocean"));
  auto model = open();
  ASSERT_TRUE(model->deleteTheme());
  EXPECT_TRUE(model->committed());
  EXPECT_EQ(app.appearance().theme(), testing::kSystemTheme);
  const auto& themes = app.appearance().availableThemes();
  EXPECT_TRUE(std::none_of(themes.begin(), themes.end(), [](auto& t) { return t.name == "Ocean"; }));
  EXPECT_FALSE(app.core()->userThemeExists("Ocean"));
  // System depends on the desktop's light or dark setting, so the expected colours are resolved
  // with the app's current value.
  EXPECT_EQ(app.appearance().resolvedTheme(), app.core()->resolveTheme("System", app.systemIsDark()));
  EXPECT_EQ(persisted, 1);

  select(testing::kLightTheme);
  // Light has no user theme behind it, so deleteTheme() returns false and the count stays at the 1
  // from deleting Ocean.
  EXPECT_FALSE(open()->deleteTheme()) << "a built-in is not the editor's to delete";
  EXPECT_EQ(persisted, 1);
}

TEST_F(ThemeEditorModelTest, ClosingWithoutACommitPutsTheSelectedThemeBack) {
  select(testing::kLightTheme);
  const core::ThemeTokens before = app.appearance().resolvedTheme();
  auto model = open();
  model->setDark(true);
  model->setHex("#FF0000", field("editor_bg"));
  // Proves the preview did change the look; without this the comparison after closing could pass
  // with nothing to undo.
  ASSERT_NE(app.appearance().resolvedTheme(), before);
  model->closeWithoutCommit();
  EXPECT_EQ(app.appearance().resolvedTheme(), before);
  EXPECT_EQ(app.appearance().theme(), testing::kLightTheme);
  EXPECT_EQ(persisted, 0);
}

}  // namespace
}  // namespace wren::app

// The Appearance and General tabs over a window's view model on a manual clock: the theme picker's
// choices and what a choice saves, the font-size slider and its label, the outside-change picker,
// and the daily-note folder saved once, half a second after the last key.
#include <adwaita.h>
#include <gtest/gtest.h>

#include "app_themes.hpp"

#include "gtk_support.hpp"
#include "settings/gtk/appearance_page.hpp"
#include "settings/gtk/general_page.hpp"
#include "view_model_fixture.hpp"
#include "widget_lookup.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
using namespace std::chrono_literals;


// Wraps the C widget for the gtkmm lookup and hands back a borrowed pointer, or null when no
// widget has that name.
GtkWidget* findIn(GtkWidget* root, const char* name) {
  Gtk::Widget* found = testing::findNamed(*Glib::wrap(root), name);
  return found ? found->gobj() : nullptr;
}

// Reads the labels in row order. The cast requires the row's model to be a GtkStringList.
std::vector<std::string> comboLabels(GtkWidget* row) {
  std::vector<std::string> labels;
  GListModel* model = adw_combo_row_get_model(ADW_COMBO_ROW(row));
  for (guint i = 0; i < g_list_model_get_n_items(model); ++i) {
    labels.push_back(gtk_string_list_get_string(GTK_STRING_LIST(model), i));
  }
  return labels;
}

class SettingsPagesGui : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  static void SetUpTestSuite() {
    testing::startGtk();
    adw_init();
  }
  // Runs after the suite's set-up, so GTK is ready. settle() lets the loading finish, so each test
  // starts with nothing of it outstanding.
  SettingsPagesGui() {
    model = makeModel();
    model->loadStateFromCore();
    settle();
  }
  SettingsHost target() { return SettingsHost{*app, *model, panels}; }
  core::UserPreferences stored() { return app->core()->getPreferences(); }
  // Writes straight to the core, past the appearance model. A test can then tell whether the page
  // saved, because a save would overwrite this value.
  void storeTheme(core::AppTheme theme) {
    auto prefs = stored();
    prefs.selectedTheme = std::move(theme);
    app->core()->savePreferences(prefs);
  }
  // Copies Nord's resolved tokens so that the new theme is complete, and changes only the name.
  // The fresh listing is then handed to the appearance model, which the page follows.
  void addUserTheme(const std::string& name) {
    auto tokens = app->core()->resolveTheme("Nord", false);
    tokens.name = name;
    app->core()->saveUserTheme(tokens);
    app->appearance().setAvailableThemes(app->core()->listThemes());
  }

  std::shared_ptr<EditorViewModel> model;
  PanelState panels;
};

TEST_F(SettingsPagesGui, ThePickerListsBuiltInsThenUserThemesAndFollowsTheModel) {
  AppearancePage page(*app, model->preferencesPart(), nullptr);
  GtkWidget* picker = findIn(page.widget(), appearance_names::kThemePicker);
  ASSERT_TRUE(picker);
  // System and five built-ins take the indexes 0 to 5, so the first user theme lands at 6.
  EXPECT_EQ(comboLabels(picker), (std::vector<std::string>{"System", "Light", "Dark", "Solarized", "Nord", "Dracula"}));
  EXPECT_EQ(adw_combo_row_get_selected(ADW_COMBO_ROW(picker)), 0u);

  // User themes come after the divider; the list follows the model.
  addUserTheme("Ocean");
  const auto labels = comboLabels(picker);
  ASSERT_EQ(labels.size(), 7u);
  EXPECT_EQ(labels[6], "Ocean");
  EXPECT_TRUE(page.choices()[6].dividerBefore);
  EXPECT_EQ(page.choices()[6].theme, testing::namedTheme("Ocean"));

  // The model's choice moves the picker and saves nothing.
  app->appearance().setTheme(testing::namedTheme("Ocean"));
  EXPECT_EQ(adw_combo_row_get_selected(ADW_COMBO_ROW(picker)), 6u);
  app->appearance().setTheme(testing::kDarkTheme);
  EXPECT_EQ(adw_combo_row_get_selected(ADW_COMBO_ROW(picker)), 2u);
  // The picker has moved twice by now, to 6 and then to 2, yet the stored theme is still the
  // initial one: moves that come from the model must not be taken for a user's choice.
  EXPECT_EQ(stored().selectedTheme, testing::kSystemTheme);
}

TEST_F(SettingsPagesGui, AUserChoiceSavesAtOnceAndTheSameChoiceSavesNothing) {
  AppearancePage page(*app, model->preferencesPart(), nullptr);
  GtkWidget* picker = findIn(page.widget(), appearance_names::kThemePicker);
  // Selecting through the widget stands for the user's click, since the page sees the same change
  // of selection.
  adw_combo_row_set_selected(ADW_COMBO_ROW(picker), 2);  // Dark
  EXPECT_EQ(app->appearance().theme(), testing::kDarkTheme);
  EXPECT_EQ(stored().selectedTheme, testing::kDarkTheme) << "saved without waiting";
  EXPECT_TRUE(app->appearance().resolvedTheme().isDark);
  EXPECT_EQ(page.choices()[2].label, "Dark");

  adw_combo_row_set_selected(ADW_COMBO_ROW(picker), 0);
  EXPECT_EQ(stored().selectedTheme, testing::kSystemTheme);

  // Behind the page's back the file says Light: choosing System again, or the model moving the
  // picker, writes nothing.
  storeTheme(testing::kLightTheme);
  // The row is already at 0, so the selection does not change and there is nothing to save.
  adw_combo_row_set_selected(ADW_COMBO_ROW(picker), 0);
  app->appearance().setTheme(testing::kDarkTheme);
  EXPECT_EQ(adw_combo_row_get_selected(ADW_COMBO_ROW(picker)), 2u);
  // Still the value put there by storeTheme(); a save by either step above would have replaced
  // Light with System or Dark.
  EXPECT_EQ(stored().selectedTheme, testing::kLightTheme);
}

TEST_F(SettingsPagesGui, TheFontSizeSliderStaysWholeWithinItsLimitsAndSavesAfterHalfASecond) {
  GeneralPage page(target());
  GtkWidget* slider = findIn(page.widget(), general_names::kFontSize);
  GtkWidget* label = findIn(page.widget(), general_names::kFontSizeLabel);
  ASSERT_TRUE(slider && label);
  GtkAdjustment* range = gtk_range_get_adjustment(GTK_RANGE(slider));
  EXPECT_EQ(gtk_adjustment_get_lower(range), 10);
  EXPECT_EQ(gtk_adjustment_get_upper(range), 30);
  EXPECT_EQ(gtk_adjustment_get_step_increment(range), 1);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "14 pt");

  // Both values lie outside 10 to 30. GTK clamps a range's value to its adjustment, so the model
  // must never receive 42 or 3.
  for (double wanted : {42.0, 3.0}) {
    gtk_range_set_value(GTK_RANGE(slider), wanted);
    EXPECT_GE(app->appearance().fontSize(), 10);
    EXPECT_LE(app->appearance().fontSize(), 30);
  }
  gtk_range_set_value(GTK_RANGE(slider), 19);
  EXPECT_EQ(app->appearance().fontSize(), 19);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "19 pt");
  // The manual clock has not moved since the first slider change, so the half second counts from
  // the last one: nothing is stored at 499 ms, and 19 is at 500 ms.
  clock.advance(499ms);
  EXPECT_EQ(stored().editorFontSize, 14);
  clock.advance(1ms);
  EXPECT_EQ(stored().editorFontSize, 19);

  app->appearance().setFontSize(23);
  EXPECT_EQ(gtk_range_get_value(GTK_RANGE(slider)), 23);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "23 pt");
  // Setting the slider from the model also changes its value, so the page has to tell this from a
  // drag, or each outside change would cause another save.
  EXPECT_EQ(clock.pendingCount(), 0u) << "the slider following the model scheduled a save";
}

TEST_F(SettingsPagesGui, TheOutsideChangePickerWritesTheWindowsPreference) {
  GeneralPage page(target());
  GtkWidget* picker = findIn(page.widget(), general_names::kOutsideChangeMerge);
  ASSERT_TRUE(picker);
  EXPECT_EQ(comboLabels(picker), (std::vector<std::string>{"Merge automatically when the changes don\u2019t overlap",
                                                           "Always let me review"}));
  adw_combo_row_set_selected(ADW_COMBO_ROW(picker), 1);
  // The model has the choice at once; only the write to the core waits for the half second.
  EXPECT_EQ(model->outsideChangeMerge(), core::OutsideChangeMerge::review);
  clock.advance(500ms);
  EXPECT_EQ(stored().outsideChangeMerge, core::OutsideChangeMerge::review);
}

TEST_F(SettingsPagesGui, TypingTheDailyNoteFolderSavesOnceHalfASecondAfterTheLastKey) {
  GeneralPage page(target());
  GtkWidget* folder = findIn(page.widget(), general_names::kDailyFolder);
  ASSERT_TRUE(folder);
  const std::string before = stored().dailyNotes.folder;
  EXPECT_EQ(gtk_editable_get_text(GTK_EDITABLE(folder)), before);
  // Each key restarts the wait. The keys fall at 0, 100, 200 and 300 ms and the loop ends at 400,
  // so the save is due at 800: 399 ms more is still too early, and one further millisecond reaches
  // it.
  for (const char* typed : {"J", "Jo", "Jou", "Journal"}) {
    gtk_editable_set_text(GTK_EDITABLE(folder), typed);
    clock.advance(100ms);
  }
  // The model follows every key, while the stored folder stays behind until the save.
  EXPECT_EQ(model->dailyNotes().folder(), "Journal");
  EXPECT_EQ(stored().dailyNotes.folder, before) << "a save before the typing stopped";
  clock.advance(399ms);
  EXPECT_EQ(stored().dailyNotes.folder, before);
  clock.advance(1ms);
  EXPECT_EQ(stored().dailyNotes.folder, "Journal");
  EXPECT_EQ(clock.pendingCount(), 0u);

  // A second window reads it back, and its field shows it.
  auto other = makeModel();
  // Loads from the core, so the folder can reach this window only through what was saved.
  other->loadStateFromCore();
  settle();
  EXPECT_EQ(other->dailyNotes().folder(), "Journal");
  // Declared before the page that is given it, so it outlives that page.
  PanelState otherPanels;
  GeneralPage otherPage(SettingsHost{*app, *other, otherPanels});
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(findIn(otherPage.widget(), general_names::kDailyFolder))), "Journal");
}

}  // namespace
}  // namespace wren::app

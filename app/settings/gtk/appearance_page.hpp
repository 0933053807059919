// The Appearance tab: the "App Theme" picker, "Customise…" (the theme editor sheet) and the
// swatches of the theme in force. A choice of the user's is saved at once; the picker following
// the model (another window, the theme editor) saves nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "settings/gtk/settings_page.hpp"
#include "settings/preferences_model.hpp"
#include "settings/theme_picker.hpp"

namespace wren::app {

namespace appearance_names {
inline constexpr char kThemePicker[] = "rt.settings.theme";
inline constexpr char kCustomise[] = "rt.theme.customise";
inline constexpr char kSwatches[] = "rt.settings.swatches";
inline constexpr char kThemeDivider[] = "rt.settings.themeDivider";
}  // namespace appearance_names

class AppearancePage : public SettingsPage {
 public:
  // `window` puts the window's part in each save; without a window the tab saves the app's alone.
  AppearancePage(AppModel& app, PreferencesModel::WindowPart window, GtkWindow* settingsWindow);

  const std::vector<ThemeChoice>& choices() const { return choices_; }

 private:
  void show();
  void showChoices();
  void userPicked(guint index);
  void openThemeEditor();
  static void setUpChoiceItem(GtkSignalListItemFactory*, GtkListItem* item, gpointer);
  static void bindChoiceItem(GtkSignalListItemFactory*, GtkListItem* item, gpointer self);

  AppModel& app_;
  PreferencesModel::WindowPart window_;
  GtkWindow* settingsWindow_;
  std::vector<ThemeChoice> choices_;
  std::vector<wrenfold_core::ThemeListing> shownThemes_;
  bool showing_ = false;  // set while the model is put on the widgets
  GtkWidget* picker_ = nullptr;
  GtkWidget* swatchRow_ = nullptr;
  // The swatches' colours, owned by their drawing areas.
  std::string* backgroundHex_ = nullptr;
  std::string* accentHex_ = nullptr;
  std::string* textHex_ = nullptr;
  std::string* swatchBorder_ = nullptr;
  std::vector<GtkWidget*> swatches_;
};

}  // namespace wren::app

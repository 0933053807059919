#include "settings/gtk/settings_page.hpp"

#include "settings/preferences_model.hpp"

namespace wren::app {

SettingsPage::SettingsPage(PanelState::SettingsTab tab, const char* title, const char* icon)
    : tab_(tab), page_(adw_preferences_page_new()) {
  g_object_ref_sink(page_);
  adw_preferences_page_set_name(ADW_PREFERENCES_PAGE(page_), settingsTabName(tab));
  adw_preferences_page_set_title(ADW_PREFERENCES_PAGE(page_), title);
  adw_preferences_page_set_icon_name(ADW_PREFERENCES_PAGE(page_), icon);
  gtk_widget_set_name(page_, (std::string("rt.settings.") + settingsTabName(tab)).c_str());
}

SettingsPage::~SettingsPage() {
  for (auto& connection : connections_) connection.disconnect();
  handlers_.disconnectAll();
  g_object_unref(page_);
}

void SettingsPage::addGroup(GtkWidget* group) { adw_preferences_page_add(ADW_PREFERENCES_PAGE(page_), ADW_PREFERENCES_GROUP(group)); }

void SettingsPage::connectSignal(gpointer instance, const char* signal, GCallback callback, gpointer data) {
  handlers_.connect(instance, signal, callback, data);
}

const char* settingsTabName(PanelState::SettingsTab tab) {
  switch (tab) {
    case PanelState::SettingsTab::appearance: return "appearance";
    case PanelState::SettingsTab::general: return "general";
    case PanelState::SettingsTab::aiAssistant: return "aiAssistant";
    case PanelState::SettingsTab::privacy: return "privacy";
    case PanelState::SettingsTab::publishing: return "publishing";
  }
  return "appearance";
}

GtkWidget* settingsGroup(const char* title) {
  GtkWidget* group = adw_preferences_group_new();
  if (title) adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(group), title);
  return group;
}

GtkWidget* settingsCaption(const std::string& text, const char* tone) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_widget_set_margin_top(label, 6);
  gtk_widget_add_css_class(label, "caption");
  if (*tone) {
    gtk_widget_add_css_class(label, tone);
  } else {
    gtk_widget_add_css_class(label, "dim-label");
  }
  return label;
}

GtkWidget* settingsComboRow(const char* name, const char* title, const std::vector<std::string>& labels) {
  std::vector<const char*> strings;
  for (const auto& label : labels) strings.push_back(label.c_str());
  strings.push_back(nullptr);
  GtkStringList* list = gtk_string_list_new(strings.data());
  GtkWidget* row = adw_combo_row_new();
  gtk_widget_set_name(row, name);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  adw_combo_row_set_model(ADW_COMBO_ROW(row), G_LIST_MODEL(list));
  g_object_unref(list);
  return row;
}

void savePreferences(const SettingsHost& host) { PreferencesModel::of(host.app).save(host.model.preferencesPart()); }

void schedulePreferencesSave(const SettingsHost& host) {
  PreferencesModel::of(host.app).scheduleSave(host.model.preferencesPart());
}

}  // namespace wren::app

/*
 * Provides the base that settings tabs build on, and the small widget builders and save calls they
 * share. A tab derives from SettingsPage, adds its groups, and registers GObject handlers through
 * connectSignal() and model connections through keep(). The destructor cuts both kinds before it
 * lets go of the widgets, so callbacks holding a pointer to the page are not left behind.
 */
#include "settings/gtk/settings_page.hpp"

#include "settings/preferences_model.hpp"

namespace wren::app {

// A new widget has a floating reference that its first container would take over. Sinking it here
// makes the page an owner in its own right, matched by the unref in the destructor. The widget
// name is the tab name with a prefix, as in "rt.settings.general".
SettingsPage::SettingsPage(PanelState::SettingsTab tab, const char* title, const char* icon)
    : tab_(tab), page_(adw_preferences_page_new()) {
  g_object_ref_sink(page_);
  adw_preferences_page_set_name(ADW_PREFERENCES_PAGE(page_), settingsTabName(tab));
  adw_preferences_page_set_title(ADW_PREFERENCES_PAGE(page_), title);
  adw_preferences_page_set_icon_name(ADW_PREFERENCES_PAGE(page_), icon);
  gtk_widget_set_name(page_, (std::string("rt.settings.") + settingsTabName(tab)).c_str());
}

// The order matters: releasing page_ may destroy the whole widget tree, and the handlers must be
// disconnected while the widgets they sit on still exist.
SettingsPage::~SettingsPage() {
  for (auto& connection : connections_) connection.disconnect();
  handlers_.disconnectAll();
  g_object_unref(page_);
}

void SettingsPage::addGroup(GtkWidget* group) { adw_preferences_page_add(ADW_PREFERENCES_PAGE(page_), ADW_PREFERENCES_GROUP(group)); }

void SettingsPage::connectSignal(gpointer instance, const char* signal, GCallback callback, gpointer data) {
  handlers_.connect(instance, signal, callback, data);
}

// Returns string literals, so the pointer stays valid for good. A value outside the enum falls
// through to "appearance".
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

// A null title gives a group without a heading.
GtkWidget* settingsGroup(const char* title) {
  GtkWidget* group = adw_preferences_group_new();
  if (title) adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(group), title);
  return group;
}

// tone must not be null, because its first character is read to see whether it is empty. A given
// tone takes the place of "dim-label", so "error" yields the classes "caption" and "error".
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

namespace {

// The open list's choices wrap rather than end in "…": a long choice is read in full where it
// is chosen. The chosen one carries the check mark, as in the toolkit's own list.
void markIfChosen(GtkListItem* item, AdwComboRow* row) {
  // Relies on the mark being the last child, as wrappingChoices() builds it. Opacity is used
  // rather than visibility so that the mark keeps its space and the text does not wrap anew when
  // the choice moves.
  GtkWidget* mark = gtk_widget_get_last_child(gtk_list_item_get_child(item));
  gtk_widget_set_opacity(mark, gtk_list_item_get_position(item) == adw_combo_row_get_selected(row) ? 1 : 0);
}

// Returns a reference that the caller must release. The row is passed to the callbacks as a bare
// pointer, so the factory is meant for that row's own list.
GtkListItemFactory* wrappingChoices(AdwComboRow* row) {
  GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
  g_signal_connect(factory, "setup", G_CALLBACK(+[](GtkSignalListItemFactory*, GtkListItem* item, AdwComboRow* row) {
                     GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
                     GtkWidget* label = gtk_label_new(nullptr);
                     gtk_label_set_xalign(GTK_LABEL(label), 0);
                     gtk_label_set_wrap(GTK_LABEL(label), TRUE);
                     gtk_label_set_max_width_chars(GTK_LABEL(label), 36);
                     gtk_widget_set_hexpand(label, TRUE);
                     gtk_box_append(GTK_BOX(line), label);
                     gtk_box_append(GTK_BOX(line), gtk_image_new_from_icon_name("object-select-symbolic"));
                     gtk_list_item_set_child(item, line);
                     // Connected once per list item in setup, since binding happens again each
                     // time an item is reused. The connection is tied to the item's life: without
                     // that, a later selection change would call back with an item already freed.
                     g_signal_connect_object(row, "notify::selected",
                                             G_CALLBACK(+[](AdwComboRow* combo, GParamSpec*, GtkListItem* shown) {
                                               markIfChosen(shown, combo);
                                             }),
                                             item, GConnectFlags(0));
                   }),
                   row);
  // The mark is also set here, because an item bound to a new position would otherwise keep the
  // old one's mark until the selection next changed.
  g_signal_connect(factory, "bind", G_CALLBACK(+[](GtkSignalListItemFactory*, GtkListItem* item, AdwComboRow* row) {
                     auto* choice = GTK_STRING_OBJECT(gtk_list_item_get_item(item));
                     GtkWidget* label = gtk_widget_get_first_child(gtk_list_item_get_child(item));
                     gtk_label_set_text(GTK_LABEL(label), gtk_string_object_get_string(choice));
                     markIfChosen(item, row);
                   }),
                   row);
  return factory;
}

}  // namespace

// Works with no labels too, giving an empty list whose model can be set later, as AppearancePage
// does.
GtkWidget* settingsComboRow(const char* name, const char* title, const std::vector<std::string>& labels) {
  std::vector<const char*> strings;
  for (const auto& label : labels) strings.push_back(label.c_str());
  // The string list reads up to a null pointer, so this entry marks the end. It copies the texts,
  // and the pointers are not needed afterwards.
  strings.push_back(nullptr);
  GtkStringList* list = gtk_string_list_new(strings.data());
  GtkWidget* row = adw_combo_row_new();
  gtk_widget_set_name(row, name);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  adw_combo_row_set_model(ADW_COMBO_ROW(row), G_LIST_MODEL(list));
  g_object_unref(list);
  GtkListItemFactory* choices = wrappingChoices(ADW_COMBO_ROW(row));
  // Applies to the open list only; the closed row goes on showing the chosen label in the
  // toolkit's way.
  adw_combo_row_set_list_factory(ADW_COMBO_ROW(row), choices);
  g_object_unref(choices);
  return row;
}

void savePreferences(const SettingsHost& host) { PreferencesModel::of(host.app).save(host.model.preferencesPart()); }

// The window's part is asked for at the moment of the call, so a caller changes its model first
// and calls this after, as GeneralPage's handlers do.
void schedulePreferencesSave(const SettingsHost& host) {
  PreferencesModel::of(host.app).scheduleSave(host.model.preferencesPart());
}

}  // namespace wren::app

// One tab of the settings window: an AdwPreferencesPage and the connections that keep it bound
// to its models. A page holds its widget tree alive until it is destroyed, so every widget it
// connected to still exists when it disconnects; a page never outlives the window it shows.
#pragma once

#include <adwaita.h>
#include <sigc++/sigc++.h>

#include <string>
#include <utility>
#include <vector>

#include "document/gtk/settings_registry.hpp"
#include "settings/gtk/signal_handlers.hpp"
#include "shell/panel_state.hpp"

namespace wren::app {

class SettingsPage {
 public:
  SettingsPage(const SettingsPage&) = delete;
  SettingsPage& operator=(const SettingsPage&) = delete;
  virtual ~SettingsPage();

  GtkWidget* widget() const { return page_; }
  PanelState::SettingsTab tab() const { return tab_; }

 protected:
  SettingsPage(PanelState::SettingsTab tab, const char* title, const char* icon);

  void addGroup(GtkWidget* group);
  // A GObject signal handled by this page, disconnected with it.
  void connectSignal(gpointer instance, const char* signal, GCallback callback, gpointer data);
  void keep(sigc::connection connection) { connections_.push_back(std::move(connection)); }

 private:
  PanelState::SettingsTab tab_;
  GtkWidget* page_;
  SignalHandlers handlers_;
  std::vector<sigc::connection> connections_;
};

// The page name a tab stands under in the window ("appearance", "general"…).
const char* settingsTabName(PanelState::SettingsTab tab);

// Small builders shared by the tabs.
GtkWidget* settingsGroup(const char* title);
// A wrapping, dimmed caption; `tone` is an extra style class ("error", "warning") or empty.
GtkWidget* settingsCaption(const std::string& text, const char* tone = "");
// A combo row over plain labels.
GtkWidget* settingsComboRow(const char* name, const char* title, const std::vector<std::string>& labels);

// The preferences saved with the host window's part, now or after the usual pause.
void savePreferences(const SettingsHost& host);
void schedulePreferencesSave(const SettingsHost& host);

}  // namespace wren::app

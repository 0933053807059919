// The settings window: one AdwPreferencesWindow for the whole app, showing the tabs of the
// active editor window (or the app's own tabs and a notice when none is active), rebuilt
// whenever another window becomes active. The tab shown is that window's `settingsTab`, both ways.
#pragma once

#include <gtkmm.h>

#include "shell/app_model.hpp"
#include "shell/gtk/wrenfold_application.hpp"

namespace wren::app {

namespace settings_names {
inline constexpr char kWindow[] = "rt.settings";
inline constexpr char kNotice[] = "rt.settings.notice";
}  // namespace settings_names

// Shows the settings window (one at a time) over the window in front.
GtkWindow* showSettingsWindow(Gtk::Application& application, AppModel& app);
// Adds the handler of "app.settings" (Ctrl+,) to the application's actions.
void addSettingsAction(ActionHandlers& actions, Gtk::Application& application, AppModel& app);
// The app's part of the settings: the preferences model (first of the app's parts) and that handler.
void installAppSettings(AppContext& context);

}  // namespace wren::app

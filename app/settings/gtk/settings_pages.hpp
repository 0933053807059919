// The tabs of the settings window for one window, in display order: Appearance and General,
// the General tab holding the sections the window's features registered, then the features'
// own tabs. Each tab is its own file. Without a window only the app's own tabs stand.
#pragma once

#include <memory>
#include <vector>

#include "document/gtk/settings_registry.hpp"
#include "settings/gtk/settings_page.hpp"

namespace wren::app {

std::vector<std::unique_ptr<SettingsPage>> settingsPages(const SettingsRegistry& registry, const SettingsHost& host);
std::vector<std::unique_ptr<SettingsPage>> appSettingsPages(AppModel& app, GtkWindow* settingsWindow);

}  // namespace wren::app

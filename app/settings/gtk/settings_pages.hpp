// The tabs of the settings window, in display order; each tab is its own file.
#pragma once

#include <memory>
#include <vector>

#include "settings/gtk/settings_page.hpp"
#include "settings/gtk/settings_target.hpp"

namespace wren::app {

std::vector<std::unique_ptr<SettingsPage>> settingsPages(const SettingsTarget& target);

}  // namespace wren::app

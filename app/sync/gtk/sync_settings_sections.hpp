// The General tab's sections over the sync models, which the sync installs register.
#pragma once

#include <memory>

#include "settings/gtk/settings_section.hpp"

namespace wren::app {

class FolderSyncModel;
class SyncModel;

std::unique_ptr<SettingsSection> folderSyncSettings(const SettingsHost& host, FolderSyncModel& model);
std::unique_ptr<SettingsSection> advancedSyncSettings(const SettingsHost& host, SyncModel& model);

}  // namespace wren::app

// The General tab's sections over models of the sync and history folders, which those folders'
// installs register.
#pragma once

#include <memory>

#include "settings/gtk/settings_section.hpp"

namespace wren::app {

class FolderSyncModel;
class SyncModel;
class OrphanedHistoryModel;

std::unique_ptr<SettingsSection> folderSyncSettings(const SettingsHost& host, FolderSyncModel& model);
std::unique_ptr<SettingsSection> advancedSyncSettings(const SettingsHost& host, SyncModel& model);
std::unique_ptr<SettingsSection> orphanedHistorySettings(std::shared_ptr<OrphanedHistoryModel> model);

}  // namespace wren::app

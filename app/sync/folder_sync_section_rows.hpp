// What the folder sync settings section shows, worked out without the toolkit: the location line,
// each device's row and its last-seen text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sync/folder_sync_model.hpp"

namespace wren::app {

struct LocationLine {
  std::string text;
  bool synced = false;  // false: shown as a warning
  bool operator==(const LocationLine&) const = default;
};

struct DeviceRow {
  std::string id, label, lastSeen;
  bool isThisDevice = false;  // carries the badge; never offered for removal
  std::string removeLabel;    // the remove button's accessible name; empty for this device
  bool operator==(const DeviceRow&) const = default;
};

LocationLine locationLine(const SyncLocation& location);
// `locale` is an ICU locale name; empty means the process's default.
std::string lastSeenText(int64_t lastSeen, int64_t now, const std::string& locale = "");
std::vector<DeviceRow> deviceRows(const std::vector<FolderSyncModel::Device>& devices, int64_t now,
                                  const std::string& locale = "");

}  // namespace wren::app

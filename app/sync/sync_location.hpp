// Which synced-folder provider holds a workspace folder on Linux, from the folder's path and the
// markers providers leave at the root of what they sync. The folder syncs only when one does.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace wren::app {

struct SyncLocation {
  std::optional<std::string> provider;  // its display name; none: the folder stays on this device

  bool isSynced() const { return provider.has_value(); }
  const std::optional<std::string>& displayName() const { return provider; }
  bool operator==(const SyncLocation&) const = default;

  // What detection may ask of the disk: whether a file or folder exists, and the file-system
  // type of the mount holding a path ("" when unknown).
  struct Probe {
    std::function<bool(const std::string& path)> exists;
    std::function<std::string(const std::string& path)> mountType;
  };
  static Probe diskProbe();
  static SyncLocation detect(const std::string& path, const Probe& probe = diskProbe());
};

}  // namespace wren::app

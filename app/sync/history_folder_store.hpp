// The per-device history files in a workspace's synced folder: ".wren/history/<id>.pack" and
// "<id>.refs". Each device writes only its own pair (pack first, then refs, each replaced
// atomically) and reads the others'. Linux providers expose no download state, so every file
// counts as present and the folder never counts as settling.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class HistoryFolderStore {
 public:
  // Why a file of the folder could not be used; what() is the sentence shown to the user.
  class StoreError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  explicit HistoryFolderStore(std::filesystem::path workspaceRoot);

  const std::filesystem::path& folder() const { return folder_; }

  // Ids of the devices whose refs file is present, ascending; names that are not a safe
  // single file name are not devices. An unreadable folder has none.
  std::vector<std::string> deviceIDs() const;
  // "<name>.refs:<modification seconds>" of the other devices' refs files, sorted, joined by "|".
  std::string fingerprint(const std::string& ownId) const;
  bool isSettling() const { return false; }

  // The bytes of a device's file; throws StoreError for a missing, unreadable or unsafe one.
  std::vector<uint8_t> readPack(const std::string& deviceId) const;
  std::vector<uint8_t> readRefs(const std::string& deviceId) const;

  // Writes the export's pack, then its refs file; throws std::system_error or StoreError. A
  // failed pack leaves the refs file as it was.
  void write(const wrenfold_core::HistoryExport& history) const;
  // Deletes another device's pack, then its refs; files already gone are no error. This
  // device's own files are never removed here.
  void removeDevice(const std::string& deviceId, const std::string& thisDeviceId) const;

 private:
  std::filesystem::path fileOf(const std::string& deviceId, const char* extension) const;
  std::vector<uint8_t> read(const std::string& deviceId, const char* extension) const;

  std::filesystem::path folder_;
};

}  // namespace wren::app

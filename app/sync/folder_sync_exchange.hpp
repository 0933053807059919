// One exchange with the synced folder, run off the main thread on values taken when it started:
// the core's plan decides whether to bring other devices' history in, publish this device's, both
// or neither; the result goes back to the model as a value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sync/history_folder_store.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct FolderExchangeInput {
  std::shared_ptr<wrenfold_core::WrenCoreProtocol> core;
  HistoryFolderStore store;
  std::string workspaceRoot;
  wrenfold_core::DeviceIdentity identity;
  std::optional<int64_t> lastExportAt;
  std::optional<std::string> lastImportedFingerprint;
  wrenfold_core::SyncTrigger trigger;
  bool userInitiated = false;
  int64_t now = 0;  // seconds since 1970
};

struct SkippedDevice {
  std::string id;  // the file name's id, safe to show
  std::string reason;
  bool operator==(const SkippedDevice&) const = default;
};

struct FolderExchangeOutcome {
  std::vector<std::string> imported;  // labels of devices whose import changed something
  bool exported = false;
  std::optional<wrenfold_core::DeviceIdentity> reissuedIdentity;
  std::optional<std::string> failure;
  bool didImport = false;
  std::string fingerprint;  // of the folder before the import
  std::vector<SkippedDevice> skipped;
};

FolderExchangeOutcome runFolderExchange(const FolderExchangeInput& input);

}  // namespace wren::app

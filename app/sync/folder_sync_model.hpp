// A window's history sync through its workspace folder: whether sharing is on, the devices that
// published into the folder, where the folder lives, and exchanges that run off the main thread
// one at a time (a call while one runs is dropped). Everything here is used on the main thread.
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/keychain.hpp"
#include "support/main_queue.hpp"
#include "support/off_main.hpp"
#include "support/scheduler.hpp"
#include "support/user_defaults.hpp"
#include "support/worker_queue.hpp"
#include "sync/folder_sync_exchange.hpp"
#include "sync/sync_location.hpp"

namespace wren::app {

struct FolderSyncServices {
  std::shared_ptr<wrenfold_core::WrenCoreProtocol> core;
  UserDefaults& defaults;
  Keychain& keychain;
  Scheduler& scheduler;
  MainQueue& main;
  WorkerQueue& userInitiated;  // exchanges the user or the window asked for
  WorkerQueue& utility;        // the periodic ones
  std::function<int64_t()> now;  // seconds since 1970
  std::string hostLabel;
  std::string nonceAccount = "wren-device-instance-nonce";
};

class FolderSyncModel : public std::enable_shared_from_this<FolderSyncModel> {
 public:
  struct Device {
    std::string id;  // from the refs file's name: the only id acted on
    std::string label;
    int64_t lastSeen = 0;
    uint32_t folderCount = 0;
    bool isThisDevice = false;
    bool claimsAnotherId = false;  // the refs file names a device other than its file name
    bool operator==(const Device&) const = default;
  };
  struct ProviderConflict {
    std::string path, name;
    std::vector<std::string> keptAs;
    bool operator==(const ProviderConflict&) const = default;
  };

  static constexpr Millis kPeriod{60'000};

  static std::shared_ptr<FolderSyncModel> create(FolderSyncServices services);

  void setWorkspaceRoot(const std::optional<std::string>& root);
  void sync(wrenfold_core::SyncTrigger trigger, bool userInitiated);
  // Runs `then` once no exchange is running: at once, or on the main queue when the running one
  // has applied its outcome (what it imported is then in the history).
  void whenIdle(std::function<void()> then);
  void setEnabled(bool enabled);
  // Names this device in other devices' lists and timelines from its next export on; an empty
  // name is refused (the current one stays).
  void setDeviceLabel(const std::string& label);
  void refreshDevices();
  void forgetDevice(const std::string& id);
  wrenfold_core::SyncAffordances syncAffordances(bool hasWorkspace, bool hasConfiguredRemote);
  // Keeps another version of `path` (written on `computerName`) as a new file beside it, never
  // replacing a file; records the conflict for the banner.
  void keepConflictVersion(const std::string& path, const std::string& computerName, const std::string& contents);
  // Lists the copies a provider made beside `path` (after a save or an open), replacing what was
  // listed for it; a file without such copies changes nothing.
  void noticeProviderConflicts(const std::string& path);
  void dismissProviderConflicts();
  // The message banner's close button: both messages go.
  void dismissMessages();

  // Starts the 60-second automatic exchange; stops with the model.
  void startPeriodicSync();

  bool isEnabled() const { return isEnabled_; }
  bool isBusy() const { return isBusy_; }
  const std::vector<Device>& devices() const { return devices_; }
  const SyncLocation& location() const { return location_; }
  const std::optional<std::string>& statusLine() const { return statusLine_; }
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  const std::optional<std::string>& successMessage() const { return successMessage_; }
  const std::vector<ProviderConflict>& providerConflicts() const { return providerConflicts_; }
  const std::optional<wrenfold_core::DeviceIdentity>& identity() const { return identity_; }
  const std::optional<std::string>& workspaceRoot() const { return root_; }

  sigc::signal<void()> changed;
  // After an exchange brought in another device's history (which may be sealed).
  sigc::signal<void()> imported;

 private:
  explicit FolderSyncModel(FolderSyncServices services) : services_(std::move(services)) {}
  void applyOutcome(const FolderExchangeOutcome& outcome, bool userInitiated);
  // Keeps the identity for the next run, and has the core name this device in its commits.
  void storeIdentity();
  // The exchange under way has come back: the model is idle again and runs what waited for it.
  void endExchange();
  void scheduleTick();
  static std::string enabledKey(const std::string& root) { return "wren.foldersync.enabled." + root; }

  FolderSyncServices services_;
  std::optional<std::string> root_;
  std::optional<HistoryFolderStore> store_;
  std::optional<wrenfold_core::DeviceIdentity> identity_;
  std::optional<std::string> lastImportedFingerprint_;
  std::optional<int64_t> lastExportAt_;
  bool isEnabled_ = false, isBusy_ = false;
  std::vector<std::function<void()>> afterExchange_;
  std::vector<Device> devices_;
  SyncLocation location_;
  std::optional<std::string> statusLine_, errorMessage_, successMessage_;
  std::vector<ProviderConflict> providerConflicts_;
  TimerHandle tick_;
  // A workspace change makes every exchange of the old one stale: it applies nothing, but still ends.
  LatestRequest exchanges_;
};

}  // namespace wren::app

/*
 * Keeps one window's sync state and turns the results of exchanges into messages, a device list
 * and signals. setWorkspaceRoot must supply a root first, since without a store and an identity
 * sync returns at once. sync copies the state into an input, runs runFolderExchange on a worker
 * queue and holds isBusy_ until endExchange. In between, applyOutcome stores a reissued identity,
 * the export time and the fingerprint, which the next exchange's input carries back to the core.
 * Conflict copies are tracked separately and don't depend on an exchange.
 */
#include "sync/folder_sync_model.hpp"

#include <algorithm>

#include "support/atomic_file.hpp"
#include "support/file_name.hpp"
#include "support/logger.hpp"
#include "sync/device_identity.hpp"
#include "sync/folder_sync_conflicts.hpp"

namespace wren::app {
namespace core = wrenfold_core;

// The constructor is private, which rules out make_shared. The model has to be owned by a
// shared_ptr, because sync and scheduleTick take shared and weak pointers to it.
std::shared_ptr<FolderSyncModel> FolderSyncModel::create(FolderSyncServices services) {
  return std::shared_ptr<FolderSyncModel>(new FolderSyncModel(std::move(services)));
}

// Drops what belonged to the old workspace before loading the new one. isBusy_ is left alone: an
// exchange still running clears it through endExchange, and until then sync calls are dropped.
void FolderSyncModel::setWorkspaceRoot(const std::optional<std::string>& root) {
  root_ = root;
  exchanges_.invalidate();
  statusLine_.reset();
  errorMessage_.reset();
  successMessage_.reset();
  devices_.clear();
  providerConflicts_.clear();
  // Without a fingerprint the next exchange treats the folder as changed, whatever it holds.
  lastImportedFingerprint_.reset();
  lastExportAt_.reset();
  if (root) {
    store_.emplace(*root);
    identity_ = loadOrCreateDeviceIdentity(*services_.core, services_.defaults, services_.keychain,
                                           services_.nonceAccount, services_.hostLabel);
    services_.core->setThisDevice(*identity_);
    isEnabled_ = services_.defaults.boolean(enabledKey(*root)).value_or(false);
    location_ = SyncLocation::detect(*root);
    refreshDevices();
  } else {
    store_.reset();
    identity_.reset();
    isEnabled_ = false;
    location_ = {};
  }
  changed.emit();
}

// The switch is stored per workspace root. If storing fails, the new value still holds in memory
// for this workspace, and the error is only logged. Turning it off doesn't stop an exchange
// already under way.
void FolderSyncModel::setEnabled(bool enabled) {
  if (!root_) return;
  isEnabled_ = enabled;
  try {
    services_.defaults.setBoolean(enabledKey(*root_), enabled);
  } catch (const std::exception& error) {
    Log::editor.error(std::string("folder sync: could not store the switch: ") + error.what());
  }
  changed.emit();
  if (enabled) sync(core::SyncTrigger::appForegrounded, false);
}

void FolderSyncModel::sync(core::SyncTrigger trigger, bool userInitiated) {
  if (isBusy_ || !root_ || !store_ || !identity_) return;
  // A request of the user's runs even with sharing switched off; automatic ones need it on.
  if (!isEnabled_ && !userInitiated) return;
  isBusy_ = true;
  if (userInitiated) {
    errorMessage_.reset();
    successMessage_.reset();
  }
  changed.emit();
  // The worker gets its own copies, so a workspace change on the main thread can replace root_,
  // store_ and identity_ while the exchange runs.
  FolderExchangeInput input{services_.core, *store_,      *root_,       *identity_,      lastExportAt_,
                            lastImportedFingerprint_, trigger, userInitiated, services_.now()};
  WorkerQueue& queue = trigger == core::SyncTrigger::periodic && !userInitiated ? services_.utility
                                                                                 : services_.userInitiated;
  // An exchange of a workspace the window has left reports nothing about the new one.
  runOffMainIfCurrent(
      queue, services_.main, shared_from_this(), exchanges_, exchanges_.current(),
      [input = std::move(input)] { return runFolderExchange(input); },
      [userInitiated](FolderSyncModel& self, const FolderExchangeOutcome& outcome) {
        self.applyOutcome(outcome, userInitiated);
        // Comes after applyOutcome, so callbacks waiting in whenIdle see the outcome applied. For
        // a stale exchange only the last lambda runs, which ends it without applying anything.
        self.endExchange();
      },
      [](FolderSyncModel& self) { self.endExchange(); });
}

void FolderSyncModel::endExchange() {
  isBusy_ = false;
  changed.emit();
  // Moved out before the loop, because a callback may call whenIdle or sync and so add to
  // afterExchange_ while this list is being walked.
  auto waiting = std::move(afterExchange_);
  afterExchange_.clear();
  for (auto& then : waiting) then();
}

void FolderSyncModel::whenIdle(std::function<void()> then) {
  if (!isBusy_) {
    then();
    return;
  }
  afterExchange_.push_back(std::move(then));
}

void FolderSyncModel::setDeviceLabel(const std::string& label) {
  if (!identity_ || label.empty() || identity_->label == label) return;
  identity_->label = label;
  storeIdentity();
  changed.emit();
}

// Needs identity_ to be set: setDeviceLabel checks for it, and applyOutcome has just assigned it.
void FolderSyncModel::storeIdentity() {
  saveDeviceIdentity(*identity_, services_.defaults, services_.keychain, services_.nonceAccount);
  services_.core->setThisDevice(*identity_);
}

void FolderSyncModel::applyOutcome(const FolderExchangeOutcome& outcome, bool userInitiated) {
  // Done first, because refreshDevices below marks this device by comparing ids with identity_.
  if (outcome.reissuedIdentity) {
    identity_ = outcome.reissuedIdentity;
    storeIdentity();
  }
  if (outcome.exported) lastExportAt_ = services_.now();
  if (outcome.didImport) lastImportedFingerprint_ = outcome.fingerprint;
  if (outcome.failure) {
    const core::SyncOutcomeText text = services_.core->describeSyncFailure(*outcome.failure, userInitiated);
    statusLine_ = text.statusLine;
    // A failure without a banner leaves an earlier error message standing.
    if (text.banner) errorMessage_ = text.banner;
  } else {
    const core::SyncOutcomeText text =
        services_.core->describeSyncOutcome(core::SyncOutcome{outcome.imported, outcome.exported, userInitiated});
    statusLine_ = text.statusLine;
    successMessage_ = text.banner;
  }
  // Another device's files that could not be taken in are named, so a broken pair is noticed.
  for (const SkippedDevice& skipped : outcome.skipped) {
    // Added after the status line already chosen, so one exchange can report both its result and
    // each skipped device.
    const std::string line = "Couldn't bring in history from device " + skipped.id + ": " + skipped.reason + ".";
    statusLine_ = statusLine_ ? *statusLine_ + " " + line : line;
  }
  refreshDevices();
  if (!outcome.imported.empty()) imported.emit();
}

void FolderSyncModel::refreshDevices() {
  if (!store_ || !identity_) return;
  std::vector<Device> devices;
  for (const std::string& id : store_->deviceIDs()) {
    try {
      const core::DeviceSummary summary = services_.core->describeDevice(store_->readRefs(id));
      // `id` comes from the file name; the id inside the refs is only compared with it, to flag a
      // file that names another device.
      devices.push_back({id, summary.label, summary.exportedAt, summary.folderCount, id == identity_->id,
                         summary.deviceId != id});
    } catch (const std::exception&) {
      // Unreadable or not a refs file: not listed.
    }
  }
  // This device comes first, then the most recently seen. Devices with equal times keep the order
  // deviceIDs gave them.
  std::stable_sort(devices.begin(), devices.end(), [](const Device& a, const Device& b) {
    if (a.isThisDevice != b.isThisDevice) return a.isThisDevice;
    return a.lastSeen > b.lastSeen;
  });
  devices_ = std::move(devices);
  changed.emit();
}

void FolderSyncModel::forgetDevice(const std::string& id) {
  if (!root_ || !store_) return;
  if (identity_ && id == identity_->id) {
    errorMessage_ = services_.core->describeCannotRemoveThisDevice();
    changed.emit();
    return;
  }
  try {
    // The folder's files go first: if removing them throws, the core isn't told to forget the
    // device and the error is shown instead.
    store_->removeDevice(id, identity_ ? identity_->id : "");
    services_.core->forgetDevice(*root_, id);
    refreshDevices();
    statusLine_ = services_.core->describeDeviceRemoved();
  } catch (const std::exception& error) {
    errorMessage_ = std::string("Couldn't remove that device: ") + error.what();
  }
  changed.emit();
}

core::SyncAffordances FolderSyncModel::syncAffordances(bool hasWorkspace, bool hasConfiguredRemote) {
  return services_.core->resolveSyncAffordances(hasWorkspace, isEnabled_, location_.isSynced(), hasConfiguredRemote);
}

void FolderSyncModel::keepConflictVersion(const std::string& path, const std::string& computerName,
                                          const std::string& contents) {
  const std::string name = fileNameOf(path);
  try {
    // Writing comes before recording, so a failed write adds no entry. Versions from two computers
    // end up as two names in the one entry for `path`.
    const std::string kept = keepBeside(path, computerName, contents);
    auto entry = std::find_if(providerConflicts_.begin(), providerConflicts_.end(),
                              [&](const ProviderConflict& conflict) { return conflict.path == path; });
    if (entry == providerConflicts_.end()) {
      providerConflicts_.push_back({path, name, {}});
      // push_back may have moved the elements, so the iterator is taken afresh.
      entry = providerConflicts_.end() - 1;
    }
    entry->keptAs.push_back(kept);
  } catch (const std::exception& error) {
    Log::editor.error("provider conflict: could not keep a version of " + name + ": " + error.what());
    errorMessage_ = name + " was changed on two devices, and one of the other versions couldn't be saved alongside yours: " +
                    error.what();
  }
  changed.emit();
}

void FolderSyncModel::noticeProviderConflicts(const std::string& path) {
  std::vector<std::string> copies = providerConflictCopiesOf(path);
  if (copies.empty()) return;
  // The old entry is removed before the new one is added at the end, so repeated saves don't list
  // a path twice.
  std::erase_if(providerConflicts_, [&](const ProviderConflict& conflict) { return conflict.path == path; });
  providerConflicts_.push_back({path, fileNameOf(path), std::move(copies)});
  changed.emit();
}

void FolderSyncModel::dismissProviderConflicts() {
  providerConflicts_.clear();
  changed.emit();
}

void FolderSyncModel::dismissMessages() {
  successMessage_.reset();
  errorMessage_.reset();
  changed.emit();
}

void FolderSyncModel::startPeriodicSync() { scheduleTick(); }

void FolderSyncModel::scheduleTick() {
  // A weak pointer, so a waiting timer doesn't keep the model alive.
  std::weak_ptr<FolderSyncModel> weak = weak_from_this();
  tick_ = services_.scheduler.schedule(kPeriod, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->sync(core::SyncTrigger::periodic, false);
    // Scheduled again after each tick, even when sync returned early because it was busy or
    // switched off. The first exchange comes one full period after the start.
    self->scheduleTick();
  });
}

}  // namespace wren::app

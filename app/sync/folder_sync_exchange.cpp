/*
 * Brings other devices' history in and publishes this device's, in that order, as the core's plan
 * says. runFolderExchange takes the folder's fingerprint, gathers the conditions, asks for the
 * plan, and passes one outcome through importOthers and exportOwn, which fill it in. A device
 * whose import fails becomes a skipped entry and an export error becomes the failure text, so
 * neither hides what the other step achieved.
 */
#include "sync/folder_sync_exchange.hpp"

#include <system_error>

#include "support/logger.hpp"

namespace wren::app {
namespace core = wrenfold_core;

namespace {

std::optional<std::vector<uint8_t>> ownRefs(const FolderExchangeInput& input) {
  try {
    return input.store.readRefs(input.identity.id);
  } catch (const std::exception&) {
    return std::nullopt;  // not published yet, or unreadable: the core decides without it
  }
}

void importOthers(const FolderExchangeInput& input, FolderExchangeOutcome& outcome) {
  for (const std::string& id : input.store.deviceIDs()) {
    if (id == input.identity.id) continue;
    try {
      const auto pack = input.store.readPack(id);
      const auto refs = input.store.readRefs(id);
      // A refs file that claims another device's id (this one's, say) is not taken at its word.
      const std::string claimed = input.core->describeDevice(refs).deviceId;
      // Caught just below, so a mismatch ends as a skipped device and importHistory isn't reached.
      if (claimed != id) throw std::runtime_error("its refs file names another device");
      const core::ImportSummary summary = input.core->importHistory(input.workspaceRoot, pack, refs);
      if (!summary.foldersUpdated.empty()) outcome.imported.push_back(summary.label);
    } catch (const std::exception& error) {
      Log::editor.info("folder sync: skipping " + id + ": " + error.what());
      outcome.skipped.push_back({id, error.what()});
    }
  }
  // Set even when devices were skipped or nothing changed: the model then records the fingerprint,
  // and an unchanged folder no longer counts as new.
  outcome.didImport = true;
}

void exportOwn(const FolderExchangeInput& input, FolderExchangeOutcome& outcome) {
  try {
    const auto history = input.core->exportHistory(input.workspaceRoot, input.identity, ownRefs(input));
    if (!history) return;  // nothing to publish
    // Written before `exported` is set, so a failed write reports neither an export nor a reissued
    // id.
    input.store.write(*history);
    outcome.exported = true;
    if (history->reissuedIdentity)
      outcome.reissuedIdentity = core::DeviceIdentity{history->deviceId, input.identity.label, input.identity.instanceNonce};
  } catch (const std::exception& error) {
    outcome.failure = error.what();
  }
}

std::optional<int64_t> newestUnexported(const FolderExchangeInput& input) {
  try {
    return input.core->newestUnexportedCommitAt(input.workspaceRoot, ownRefs(input));
  } catch (const std::exception&) {
    return std::nullopt;  // treated as nothing to publish
  }
}

}  // namespace

FolderExchangeOutcome runFolderExchange(const FolderExchangeInput& input) {
  FolderExchangeOutcome outcome;
  // Read before the import, so files that arrive during it make the next comparison differ.
  outcome.fingerprint = input.store.fingerprint(input.identity.id);
  const bool settling = input.store.isSettling();
  const core::SyncConditions conditions{
      input.now, input.lastExportAt, newestUnexported(input),
      !input.lastImportedFingerprint || *input.lastImportedFingerprint != outcome.fingerprint, settling};
  // A request of the user's publishes at once, as leaving the app does.
  const auto trigger = input.userInitiated ? core::SyncTrigger::appBackgrounding : input.trigger;
  const core::SyncPlan plan = input.core->planHistorySync(trigger, conditions);
  // The user's request imports even when the plan doesn't ask for it, unless the folder is
  // settling. Importing first means the export is made from the history as the import left it.
  if (plan.import || (input.userInitiated && !settling)) importOthers(input, outcome);
  if (plan.export_) exportOwn(input, outcome);
  return outcome;
}

}  // namespace wren::app

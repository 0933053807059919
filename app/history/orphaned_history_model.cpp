/*
 * Finds histories whose folder is gone and points them at a new one. A scan lists them on a worker
 * and takes the answer on the main queue, while a relink runs on the caller's thread and starts a
 * new scan when it succeeds. Both share one error message, and errorFromScan_ records which of
 * them set it, so that a good scan clears only a scan's failure.
 */
#include "history/orphaned_history_model.hpp"

#include <glib.h>

#include "support/error_text.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;

OrphanedHistoryCalls OrphanedHistoryCalls::of(std::shared_ptr<core::WrenCoreProtocol> core) {
  // Each call holds its own reference to the core, which therefore lives as long as the calls do.
  return {[core] { return core->listOrphanedShadowDirs(); },
          [core](const std::string& id, const std::string& folder) { core->relinkShadowDir(id, folder); }};
}

std::shared_ptr<OrphanedHistoryModel> OrphanedHistoryModel::create(OrphanedHistoryCalls calls, WorkerQueue& workers,
                                                                   MainQueue& main) {
  // The private constructor rules out make_shared. The model must be owned by a shared_ptr,
  // because scan calls shared_from_this.
  return std::shared_ptr<OrphanedHistoryModel>(new OrphanedHistoryModel(std::move(calls), workers, main));
}

void OrphanedHistoryModel::scan() {
  scanning_ = true;
  changed.emit();
  struct Result {
    std::optional<std::vector<core::OrphanedShadowDir>> orphans;
    std::string error;
  };
  runLatestOffMain(
      workers_, main_, shared_from_this(), scans_,
      [list = calls_.list] {
        // Runs off the main thread, so it uses a copy of the list call and touches no member of
        // the model.
        Result result;
        try {
          result.orphans = list();
        } catch (const core::WrenError& error) {
          result.error = errorSentence(error);
        }
        return result;
      },
      [](OrphanedHistoryModel& self, Result result) {
        self.scanning_ = false;
        if (result.orphans) {
          self.orphans_ = std::move(*result.orphans);
          self.checked_ = true;
          // A check that worked answers an earlier failed one; a refused relink still stands.
          if (self.errorFromScan_) self.error_.reset();
          self.errorFromScan_ = false;
        } else {
          self.errorFromScan_ = true;
          // An empty list would say no history is lost, which a failed check cannot know.
          self.error_ = "Couldn't check for orphaned history: " + result.error;
        }
        self.changed.emit();
      });
}

void OrphanedHistoryModel::relink(const std::string& shadowId, const std::string& newFolder) {
  try {
    // Blocks the caller until the core has answered, unlike the listing in scan.
    calls_.relink(shadowId, newFolder);
  } catch (const core::WrenError& error) {
    Log::git.error("Failed to relink history to " + newFolder + ": " + error.what());
    error_ = "Couldn't relink: " + errorSentence(error);
    errorFromScan_ = false;
    changed.emit();
    return;
  }
  error_.reset();
  changed.emit();
  // The relinked history is still in orphans_ at this point; the new scan is what brings the list
  // up to date.
  scan();
}

std::string versionCountText(uint32_t count) {
  return std::to_string(count) + (count == 1 ? " version" : " versions");
}

std::optional<std::string> lastSavedText(int64_t seconds) {
  if (seconds < 1) return std::nullopt;
  GDateTime* utc = g_date_time_new_from_unix_utc(seconds);
  if (!utc) return std::nullopt;
  GDateTime* local = g_date_time_to_local(utc);
  gchar* text = g_date_time_format(local ? local : utc, "%e %b %Y, %H:%M");
  // %e pads a one-digit day with a space, so " 5 Mar" becomes "5 Mar". g_strstrip works in place
  // and returns the same pointer, which g_free can still release.
  std::string when = text ? g_strstrip(text) : "";
  g_free(text);
  if (local) g_date_time_unref(local);
  g_date_time_unref(utc);
  return "\u00B7 last saved " + when;
}

}  // namespace wren::app

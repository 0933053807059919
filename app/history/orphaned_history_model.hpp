// Histories whose folder has gone (moved to another disk, renamed away): found only when the
// user asks, and pointed at the folder's new place. A check runs off the main thread; a check
// that fails says so and keeps the list it had; a refused relink says why.
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/main_queue.hpp"
#include "support/off_main.hpp"
#include "support/worker_queue.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct OrphanedHistoryCalls {
  std::function<std::vector<wrenfold_core::OrphanedShadowDir>()> list;
  std::function<void(const std::string& shadowId, const std::string& newFolder)> relink;
  static OrphanedHistoryCalls of(std::shared_ptr<wrenfold_core::WrenCoreProtocol> core);
};

class OrphanedHistoryModel : public std::enable_shared_from_this<OrphanedHistoryModel> {
 public:
  static std::shared_ptr<OrphanedHistoryModel> create(OrphanedHistoryCalls calls, WorkerQueue& workers,
                                                      MainQueue& main);

  void scan();
  void relink(const std::string& shadowId, const std::string& newFolder);

  const std::vector<wrenfold_core::OrphanedShadowDir>& orphans() const { return orphans_; }
  // The last relink's or check's failure, until a relink succeeds.
  const std::optional<std::string>& errorMessage() const { return error_; }
  bool isScanning() const { return scanning_; }
  // The last check that ran to its end found nothing to relink.
  bool foundNone() const { return checked_ && !scanning_ && !errorFromScan_ && orphans_.empty(); }

  sigc::signal<void()> changed;

 private:
  OrphanedHistoryModel(OrphanedHistoryCalls calls, WorkerQueue& workers, MainQueue& main)
      : calls_(std::move(calls)), workers_(workers), main_(main) {}

  OrphanedHistoryCalls calls_;
  WorkerQueue& workers_;
  MainQueue& main_;
  LatestRequest scans_;
  std::vector<wrenfold_core::OrphanedShadowDir> orphans_;
  std::optional<std::string> error_;
  bool scanning_ = false;
  bool errorFromScan_ = false;
  bool checked_ = false;
};

// "1 version", "0 versions", "12 versions".
std::string versionCountText(uint32_t count);
// "· last saved " and the time, or nothing for a history that never recorded one.
std::optional<std::string> lastSavedText(int64_t seconds);

}  // namespace wren::app

// The versions of the whole workspace behind the timeline's workspace scope: the merged list
// (loaded off the main thread; a result for another root or an older request is dropped) and the
// restore, always previewed first: confirming restores exactly the version the preview described.
// After a restore the window takes its note anew and checks it against the disk, and every other
// window is told, so that each shows what the core re-read for it.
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

class EditorViewModel;

// The sentence a failed preview or restore shows: the core's own words when it gave a generic
// failure with some, else `fallback`.
std::string restoreFailureMessage(const std::exception& error, const std::string& fallback);

// A restore ended in some window: the workspace it restored and the window's model.
using WorkspaceRestored = sigc::signal<void(const std::string& root, const void* by)>;

class WorkspaceHistoryModel : public std::enable_shared_from_this<WorkspaceHistoryModel> {
 public:
  // `restored` is the process's one announcement of restores, heard and raised by every window.
  static std::shared_ptr<WorkspaceHistoryModel> create(const std::shared_ptr<EditorViewModel>& document,
                                                       WorkerQueue& workers, MainQueue& main,
                                                       WorkspaceRestored& restored);
  ~WorkspaceHistoryModel();

  // The window's workspace root, if it has one: every action needs it.
  std::optional<std::string> workspaceRoot() const;

  void loadWorkspaceHistory();
  const std::vector<wrenfold_core::WorkspaceCommit>& history() const { return history_; }
  bool truncated() const { return truncated_; }
  const std::optional<std::string>& listedRoot() const { return listedRoot_; }
  // The hash of the next older listed version of `version`'s folder, if the list holds one.
  std::optional<std::string> previousCommitInFolder(const wrenfold_core::WorkspaceCommit& version) const;

  void previewRestore(const std::string& hash);
  void confirmRestore();
  void cancelRestore();
  void clearRestoreError() { restoreError_.reset(); changed.emit(); }
  const std::optional<wrenfold_core::RestorePreview>& restorePreview() const { return preview_; }
  const std::optional<std::string>& restoreTarget() const { return target_; }
  const std::optional<std::string>& restoreError() const { return restoreError_; }
  bool isBusy() const { return busy_; }

  sigc::signal<void()> changed;

 private:
  WorkspaceHistoryModel(std::weak_ptr<EditorViewModel> document, WorkerQueue& workers, MainQueue& main,
                        WorkspaceRestored& restored);
  void restoreSucceeded(const std::string& root);
  void anotherWindowRestored(const std::string& root, const void* by);

  std::weak_ptr<EditorViewModel> document_;
  WorkerQueue& workers_;
  MainQueue& main_;
  WorkspaceRestored& restored_;
  LatestRequest loads_;
  std::vector<wrenfold_core::WorkspaceCommit> history_;
  bool truncated_ = false;
  std::optional<std::string> listedRoot_;
  std::optional<wrenfold_core::RestorePreview> preview_;
  std::optional<std::string> target_;
  std::optional<std::string> restoreError_;
  bool busy_ = false;
  // Holds the model weakly: the outcome of a preview or restore reaches only a live model.
  LatestRequest restores_;
  sigc::connection restoredConnection_;
};

}  // namespace wren::app

// How one window answers changes made to its file by other programs: a check of the disk 250 ms
// after the last watcher event (or when asked: the window becoming active, a merge window
// closed without applying, a workspace restored), then by one decision table a reload, an
// automatic merge into the unsaved edits, or a banner that lets the user choose. A disk state
// already acted on raises nothing again. Core calls run here on the main thread, and only while
// the window's document line is idle, so they never overtake work handed to it.
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "merge/merge_window_model.hpp"
#include "outside_changes/external_change_state.hpp"
#include "support/scheduler.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

// What the outside-change handling needs of its window's controller.
class OutsideChangeHost {
 public:
  virtual ~OutsideChangeHost() = default;
  virtual const std::shared_ptr<wrenfold_core::DocumentSession>& documentSession() = 0;
  // Work is in flight on the document line: the session must not be asked now.
  virtual bool documentBusy() = 0;
  // Hands the text on screen to the session now.
  virtual void flushPendingEdits() = 0;
  // The session's document replaced the text on screen (reload, merge): the window takes it whole.
  virtual void takeSessionDocument(const wrenfold_core::DocumentState& state) = 0;
  // The session's dirty flag or path changed without a new text: title and facts follow.
  virtual void refreshDocumentFacts() = 0;
  virtual std::string documentFileName() = 0;
  virtual wrenfold_core::OutsideChangeMerge mergePreference() = 0;
  virtual void saveDocument() = 0;
  virtual void showAlert(const std::string& title, const std::string& message) = 0;
};

// Watches one file; releasing the handle stops it. `onEvent` runs on the main thread.
using FileWatchFactory =
    std::function<std::shared_ptr<void>(const std::string& path, std::function<void()> onEvent)>;

class OutsideChangeModel {
 public:
  static constexpr Millis kCheckDelay{250};
  static constexpr Millis kInformationLifetime{4000};

  OutsideChangeModel(OutsideChangeHost& host, Scheduler& scheduler);
  ~OutsideChangeModel();

  // Without a factory nothing is watched (the checks still run when asked).
  void setWatchFactory(FileWatchFactory factory);
  // Follows the document's path; called whenever it may have changed.
  void documentPathIs(const std::optional<std::string>& path);
  void scheduleDiskCheck();
  void handleDiskChange();
  void handleOutsideChangeWithEdits(bool refusedSave);
  // The core refused a save because the file changed on disk. The disk state counts as acted on,
  // so the watcher's check of the same change does not replace this banner with another.
  void saveRefused();
  // A save went through: a conflict or deletion notice is over.
  void documentSaved();

  // The banner's buttons.
  void reloadDiskVersion(bool showBanner);
  void keepMine();
  void saveDeletedFile();
  void dismiss();
  void openMergeWindow(bool refusedSave);
  void perform(BannerAction action);

  // The merge window closed without applying, whichever way: the disk is examined again and the
  // banner comes back with the same refusedSave.
  void mergeWindowDismissed();

  const std::optional<ExternalChangeState>& banner() const { return banner_; }
  // The merge window on screen, if any.
  const std::shared_ptr<MergeWindowModel>& mergeWindow() const { return merge_; }

  sigc::signal<void()> bannerChanged;
  sigc::signal<void()> mergeChanged;  // the merge window opens or closes

 private:
  void raise(ExternalChangeState::Kind kind, bool refusedSave = false,
             ExternalChangeState::Merge merge = ExternalChangeState::Merge::none, uint32_t count = 0);
  void setBanner(std::optional<ExternalChangeState> banner);
  void removeBannerOf(ExternalChangeState::Kind kind);
  void markDeleted();
  void mergeApplied(const wrenfold_core::DocumentState& state);
  void applyMergeResult(const wrenfold_core::DocumentState& state, bool refusedSave);
  static std::optional<size_t> keyOf(const wrenfold_core::DiskChange& change);

  OutsideChangeHost& host_;
  Scheduler& scheduler_;
  FileWatchFactory watchFactory_;
  std::shared_ptr<void> watch_;
  std::optional<std::string> watchedPath_;
  bool watching_ = false;  // documentPathIs has been told at least once
  TimerHandle check_;
  TimerHandle autoClose_;
  std::optional<ExternalChangeState> banner_;
  uint64_t nextId_ = 1;
  std::optional<size_t> lastRaisedDiskState_;
  std::optional<std::string> textBeforeDeletion_;
  std::shared_ptr<MergeWindowModel> merge_;
  std::optional<bool> mergeRefusedSave_;
};

}  // namespace wren::app

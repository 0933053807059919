/*
 * Lists a workspace's versions for one window and restores the workspace to one of them. Core
 * calls for both run on a worker and hand their result back to the main thread, where the fields
 * change and `changed` is emitted. A restore takes two steps: a preview sets `target_`, and
 * confirming reads it, with `busy_` keeping a second request from starting meanwhile. After a
 * success the list is loaded again, the window's note is refreshed, and a shared signal makes the
 * other windows refresh theirs.
 */
#include "history/workspace_history_model.hpp"

#include "document/editor_view_model.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;

// The core's words are used only when the exception is a WrenError, holds the Generic alternative
// and has a message that is not empty. A std::runtime_error, say, gives `fallback` whatever its
// what() says.
std::string restoreFailureMessage(const std::exception& error, const std::string& fallback) {
  const auto* wren = dynamic_cast<const core::WrenError*>(&error);
  if (!wren) return fallback;
  const auto* generic = std::get_if<core::WrenError::Generic>(&wren->value());
  return generic && !generic->message.empty() ? generic->message : fallback;
}

std::shared_ptr<WorkspaceHistoryModel> WorkspaceHistoryModel::create(const std::shared_ptr<EditorViewModel>& document,
                                                                     WorkerQueue& workers, MainQueue& main,
                                                                     WorkspaceRestored& restored) {
  // The constructor is private, so make_shared cannot reach it. Connecting waits until a
  // shared_ptr owns the model, since only then can the slot hold it weakly; a strong hold would
  // let the model's own connection keep it alive.
  std::shared_ptr<WorkspaceHistoryModel> model(new WorkspaceHistoryModel(document, workers, main, restored));
  std::weak_ptr<WorkspaceHistoryModel> weak = model;
  model->restoredConnection_ = restored.connect([weak](const std::string& root, const void* by) {
    if (auto self = weak.lock()) self->anotherWindowRestored(root, by);
  });
  return model;
}

WorkspaceHistoryModel::WorkspaceHistoryModel(std::weak_ptr<EditorViewModel> document, WorkerQueue& workers,
                                             MainQueue& main, WorkspaceRestored& restored)
    : document_(std::move(document)), workers_(workers), main_(main), restored_(restored) {}

WorkspaceHistoryModel::~WorkspaceHistoryModel() { restoredConnection_.disconnect(); }

std::optional<std::string> WorkspaceHistoryModel::workspaceRoot() const {
  const auto document = document_.lock();
  return document ? document->session()->getWorkspaceRoot() : std::nullopt;
}

void WorkspaceHistoryModel::loadWorkspaceHistory() {
  const auto root = workspaceRoot();
  if (!root) return;
  // A reload of the same root skips this and keeps the old list in view until the new one arrives.
  if (listedRoot_ != root) {
    // Another workspace's versions are never shown as this one's while its list loads.
    history_.clear();
    truncated_ = false;
    listedRoot_.reset();
    changed.emit();
  }
  struct Result {
    std::string root;
    std::optional<core::WorkspaceHistory> history;
  };
  const auto document = document_.lock();
  runLatestOffMain(
      workers_, main_, shared_from_this(), loads_,
      [core = document->core(), root = *root] {
        Result result{root, std::nullopt};
        try {
          result.history = core->getWorkspaceHistory(root);
        } catch (const core::WrenError&) {
          // An empty list is what the panel shows for it.
        }
        return result;
      },
      [](WorkspaceHistoryModel& self, Result result) {
        // The window may have changed workspace while the worker ran. One that now has none drops
        // the result too, since an empty optional never equals a string.
        if (self.workspaceRoot() != result.root) return;
        // A failed load still counts as a listing: the list becomes empty and `listedRoot_` is
        // set.
        self.history_ = result.history ? std::move(result.history->commits) : std::vector<core::WorkspaceCommit>{};
        self.truncated_ = result.history && result.history->truncated;
        self.listedRoot_ = result.root;
        self.changed.emit();
      });
}

// With versions A3, B2, A1 of folders A and B listed newest first, A3 gives the hash of A1,
// stepping over B2. A1 gives nothing, as does a version that is not in the list.
std::optional<std::string> WorkspaceHistoryModel::previousCommitInFolder(const core::WorkspaceCommit& version) const {
  auto at = std::find_if(history_.begin(), history_.end(), [&](const auto& c) { return c.hash == version.hash; });
  if (at == history_.end()) return std::nullopt;
  // The list interleaves the folders' histories newest first; the core pairs versions of one folder.
  auto older = std::find_if(std::next(at), history_.end(), [&](const auto& c) { return c.folder == version.folder; });
  if (older == history_.end()) return std::nullopt;
  return older->hash;
}

void WorkspaceHistoryModel::previewRestore(const std::string& hash) {
  const auto root = workspaceRoot();
  if (!root || busy_) return;
  busy_ = true;
  changed.emit();
  struct Result {
    std::optional<core::RestorePreview> preview;
    std::string error;
  };
  runLatestOffMain(
      workers_, main_, shared_from_this(), restores_,
      [core = document_.lock()->core(), root = *root, hash] {
        Result result;
        try {
          result.preview = core->previewWorkspaceRestore(root, hash);
        } catch (const std::exception& error) {
          Log::git.error(std::string("Failed to preview workspace restore: ") + error.what());
          result.error = restoreFailureMessage(error, "Could not preview this restore.");
        }
        return result;
      },
      [hash](WorkspaceHistoryModel& self, Result result) {
        self.preview_ = std::move(result.preview);
        // Target and preview come from one result: a failed preview also clears an earlier target,
        // so confirming cannot restore a version whose preview is gone.
        self.target_ = self.preview_ ? std::optional<std::string>(hash) : std::nullopt;
        self.restoreError_ = self.preview_ ? std::nullopt : std::optional<std::string>(result.error);
        self.busy_ = false;
        self.changed.emit();
      });
}

// Dropping `target_` is what disarms the restore, as confirmRestore returns at once without one.
void WorkspaceHistoryModel::cancelRestore() {
  preview_.reset();
  target_.reset();
  changed.emit();
}

void WorkspaceHistoryModel::confirmRestore() {
  if (!target_ || busy_) return;
  const auto root = workspaceRoot();
  if (!root) return;
  busy_ = true;
  changed.emit();
  runLatestOffMain(
      workers_, main_, shared_from_this(), restores_,
      [core = document_.lock()->core(), root = *root, hash = *target_]() -> std::optional<std::string> {
        try {
          core->restoreWorkspaceToCommit(root, hash);
          return std::nullopt;
        } catch (const std::exception& error) {
          Log::git.error(std::string("Failed to restore workspace: ") + error.what());
          return restoreFailureMessage(error, "Could not restore the workspace.");
        }
      },
      [root = *root](WorkspaceHistoryModel& self, std::optional<std::string> failure) {
        self.busy_ = false;
        if (failure) {
          // The preview stays, so the sheet stays open for another try or a cancel.
          self.restoreError_ = std::move(failure);
          self.changed.emit();
          return;
        }
        self.restoreSucceeded(root);
      });
}

void WorkspaceHistoryModel::restoreSucceeded(const std::string& root) {
  preview_.reset();
  target_.reset();
  restoreError_.reset();
  changed.emit();
  loadWorkspaceHistory();
  const auto document = document_.lock();
  if (!document) return;
  // The core re-read the note when it had no unsaved edits: the editor takes it as a new document.
  document->takeRevertedDocument(document->session()->getDocumentState());
  document->loadStateFromCore();
  document->outsideChanges().handleDiskChange();
  // Comes last, once this window is up to date. Its own model hears the signal too, and the
  // document's address tells anotherWindowRestored to skip it.
  restored_.emit(root, document.get());
}

void WorkspaceHistoryModel::anotherWindowRestored(const std::string&, const void* by) {
  const auto document = document_.lock();
  if (!document || document.get() == by) return;
  // The core re-read this window's note if it lay in the restored folders and had no unsaved
  // edits; a note with edits is left alone and its disk check offers the choice.
  const core::DocumentState state = document->session()->getDocumentState();
  // Either sign of unsaved edits, the core's or the editor's, leaves the text alone. Equal text is
  // not shown again, so a note the restore did not change stays as it is.
  if (!state.isDirty && !document->hasUnsavedChanges() && state.content != document->markdownText()) {
    document->showSessionDocument(state);
  }
  document->outsideChanges().handleDiskChange();
  if (workspaceRoot()) loadWorkspaceHistory();
}

}  // namespace wren::app

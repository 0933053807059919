// The versions of a window's open note, behind its timeline: the list (loaded off the main thread;
// a result for another note or an older request is dropped), the pair of texts a version's diff
// compares, committing the note with a message and putting it back to a version. Failures are
// returned for the view to show; a read that fails is never mistaken for an empty text.
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/main_queue.hpp"
#include "support/off_main.hpp"
#include "support/worker_queue.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class EditorViewModel;

// What a version's diff shows, or why it cannot.
struct VersionDiff {
  std::string heading;
  std::string subtitle;
  std::string oldText;
  std::string newText;
  std::optional<std::string> error;  // a text could not be read: no diff is shown
};

class VersionHistoryModel : public std::enable_shared_from_this<VersionHistoryModel> {
 public:
  // Holds the window's controller weakly: a panel may outlive it for a moment as the window goes.
  static std::shared_ptr<VersionHistoryModel> create(const std::shared_ptr<EditorViewModel>& document,
                                                     WorkerQueue& workers, MainQueue& main);
  ~VersionHistoryModel();

  // Lists the open note's versions, newest first; an untitled note has none.
  void loadFileHistory();
  const std::vector<wrenfold_core::CommitInfo>& fileHistory() const { return history_; }
  bool fileHistoryTruncated() const { return truncated_; }
  // A load is under way whose result has not been handed back.
  bool loading() const { return loading_; }
  // The path the list belongs to (none for an untitled note).
  const std::optional<std::string>& listedPath() const { return listedPath_; }

  // The diff of the version at `index` of the list with the one listed after it (the oldest
  // listed with an empty document).
  VersionDiff diffOf(size_t index);
  // The editor's text, saved or not, against the newest listed version, else the note on disk,
  // else an empty document.
  VersionDiff unsavedDiff();

  struct Outcome {
    enum class Kind { done, needsConfirmation, failed, unchanged };
    Kind kind = Kind::done;
    std::string error;  // for failed; for unchanged, why nothing was recorded
  };
  // Writes the text on screen and commits it with `message` on the window's document line;
  // `done` hears the outcome on the main thread.
  void commit(const std::string& message, std::function<void(Outcome)> done);
  // Puts the note back to the version `hash`. Unsaved edits are never dropped unasked: with
  // them, nothing happens until the call is repeated with `discardUnsaved`.
  Outcome revertToCommit(const std::string& hash, bool discardUnsaved = false);

  // The window's note holds edits the core has not saved.
  bool documentHasUnsavedChanges();

  static std::string formatTimestamp(int64_t seconds);

  sigc::signal<void()> changed;  // the list
  sigc::signal<void()> documentChanged;  // the note's text or state, which decide the unsaved row

 private:
  VersionHistoryModel(std::weak_ptr<EditorViewModel> document, WorkerQueue& workers, MainQueue& main);
  struct Read {
    std::optional<std::string> text;
    std::string error;
  };
  Read contentAtCommit(EditorViewModel& document, const std::string& hash);

  std::weak_ptr<EditorViewModel> document_;
  WorkerQueue& workers_;
  MainQueue& main_;
  LatestRequest loads_;
  std::vector<wrenfold_core::CommitInfo> history_;
  bool truncated_ = false;
  bool loading_ = false;
  std::optional<std::string> listedPath_;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app

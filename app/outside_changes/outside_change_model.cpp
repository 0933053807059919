/*
 * Decides what happens when the open file changes on disk, and holds the resulting banner and
 * merge window. Watcher events pass through scheduleDiskCheck to handleDiskChange, which asks the
 * session what changed and then reloads, merges, marks a deletion or raises a notice. A refused
 * save enters at saveRefused and takes the same merge path. While merge_ is set both entries
 * return at once, and closing the merge window looks at the disk again. lastRaisedDiskState_ keeps
 * a repeated check from raising the same notice twice.
 */
#include "outside_changes/outside_change_model.hpp"

#include <functional>

#include "support/error_text.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;
using Kind = ExternalChangeState::Kind;
using Merge = ExternalChangeState::Merge;

OutsideChangeModel::OutsideChangeModel(OutsideChangeHost& host, Scheduler& scheduler)
    : host_(host), scheduler_(scheduler) {}

OutsideChangeModel::~OutsideChangeModel() {
  // A merge window still on screen answers no one.
  if (merge_) {
    // Both callbacks capture this, and the shared merge model can outlive this object.
    merge_->onApplied = [](const core::DocumentState&) {};
    merge_->onCancelled = [] {};
  }
}

// Factory and path may arrive in either order: a path already known is watched at once by the new
// factory. A null factory ends the watch but keeps the path.
void OutsideChangeModel::setWatchFactory(FileWatchFactory factory) {
  watchFactory_ = std::move(factory);
  watch_.reset();
  if (watchFactory_ && watchedPath_) watch_ = watchFactory_(*watchedPath_, [this] { scheduleDiskCheck(); });
}

void OutsideChangeModel::documentPathIs(const std::optional<std::string>& path) {
  // A repeat of the same path must change nothing, or it would cancel a waiting check and forget
  // which notice was already raised.
  if (watching_ && path == watchedPath_) return;
  watching_ = true;
  watch_.reset();
  check_.cancel();
  watchedPath_ = path;
  lastRaisedDiskState_.reset();
  textBeforeDeletion_.reset();
  // A notice about the file left behind means nothing now; an information banner may finish.
  if (banner_ && !banner_->informational()) setBanner(std::nullopt);
  if (path && watchFactory_) watch_ = watchFactory_(*path, [this] { scheduleDiskCheck(); });
}

void OutsideChangeModel::scheduleDiskCheck() {
  check_ = scheduler_.schedule(kCheckDelay, [this] { handleDiskChange(); });
}

// Fingerprint of a disk state that should be announced once; no value means the state is not held
// back. The conflict key covers the disk content, so a further outside edit gives another key. The
// prefixes separate the kinds: without one, a file whose content is the word deleted would get the
// key of a deletion.
std::optional<size_t> OutsideChangeModel::keyOf(const core::DiskChange& change) {
  const std::hash<std::string> hash;
  if (const auto* modified = std::get_if<core::DiskChange::Modified>(&change.value)) {
    if (modified->localDirty) return hash("conflict" + modified->diskContent);
    return std::nullopt;
  }
  if (std::holds_alternative<core::DiskChange::Deleted>(change.value)) return hash("deleted");
  if (const auto* unreadable = std::get_if<core::DiskChange::Unreadable>(&change.value)) {
    return hash("unreadable" + unreadable->message);
  }
  return std::nullopt;
}

void OutsideChangeModel::handleDiskChange() {
  if (merge_) return;
  // The session is busy with the window's own work (a save, an open): look again once it is done.
  if (host_.documentBusy()) {
    scheduleDiskCheck();
    return;
  }
  check_.cancel();
  // Edits still on their way must reach the session first, or the check could call the text clean
  // and the reload below would discard them.
  host_.flushPendingEdits();
  const core::DiskChange change = host_.documentSession()->checkDiskChange();
  const auto* modified = std::get_if<core::DiskChange::Modified>(&change.value);
  const bool deleted = std::holds_alternative<core::DiskChange::Deleted>(change.value);
  const bool unreadable = std::holds_alternative<core::DiskChange::Unreadable>(change.value);

  // markDeleted made the session's text count as unsaved, so a file that returns would look like a
  // conflict. If the text is still what it was at the deletion, the user has typed nothing to
  // lose, and the disk version is taken instead. A reload notice follows when the check reports a
  // modification.
  if (textBeforeDeletion_ && !deleted && !unreadable) {
    const std::string kept = std::move(*textBeforeDeletion_);
    textBeforeDeletion_.reset();
    if (host_.documentSession()->getDocumentState().content == kept) {
      // The file came back while the text is still the one shown since it went.
      lastRaisedDiskState_.reset();
      removeBannerOf(Kind::deleted);
      reloadDiskVersion(modified != nullptr);
      return;
    }
  }
  if (!deleted) removeBannerOf(Kind::deleted);

  const auto key = keyOf(change);
  if (key && lastRaisedDiskState_ && *key == *lastRaisedDiskState_) return;
  // A state without a key clears the memory. A conflict over content X that goes away and later
  // returns with X is therefore raised again, while X seen twice in a row is not.
  lastRaisedDiskState_ = key;

  if (modified) {
    if (modified->localDirty) {
      handleOutsideChangeWithEdits(false);
    } else {
      reloadDiskVersion(true);
    }
  } else if (deleted) {
    markDeleted();
  } else if (const auto* failure = std::get_if<core::DiskChange::Unreadable>(&change.value)) {
    Log::editor.error("Could not read the changed file: " + failure->message);
    const auto file = watchedPath_ ? std::optional(FileAttempt{*watchedPath_, FileAttempt::Act::open}) : std::nullopt;
    host_.showAlert("Could Not Read File", systemErrorSentence(failure->message, file));
  }
}

void OutsideChangeModel::markDeleted() {
  core::DocumentSession& session = *host_.documentSession();
  const core::DocumentState state = session.getDocumentState();
  // Text that already had unsaved edits is not remembered, so a returning file goes through the
  // ordinary check and does not replace them.
  if (!state.isDirty) textBeforeDeletion_ = state.content;
  // The text stays and counts as unsaved, so a save writes it back.
  session.setContent(state.content);
  host_.refreshDocumentFacts();
  raise(Kind::deleted);
}

// Tries an automatic merge unless the user prefers to review. Outcomes other than a finished merge
// end in a conflict banner. refusedSave travels along each path, so that settling the conflict can
// also complete the save that was refused.
void OutsideChangeModel::handleOutsideChangeWithEdits(bool refusedSave) {
  if (host_.mergePreference() == core::OutsideChangeMerge::review) {
    raise(Kind::conflict, refusedSave, Merge::review);
    return;
  }
  core::MergeOutcome outcome;
  try {
    outcome = host_.documentSession()->mergeDiskChange();
  } catch (const core::WrenError& error) {
    Log::editor.error(std::string("Automatic merge failed: ") + error.what());
    raise(Kind::conflict, refusedSave);
    return;
  }
  if (std::holds_alternative<core::MergeOutcome::Merged>(outcome.value)) {
    applyMergeResult(host_.documentSession()->getDocumentState(), refusedSave);
  } else if (const auto* conflicts = std::get_if<core::MergeOutcome::Conflicts>(&outcome.value)) {
    raise(Kind::conflict, refusedSave, Merge::overlap, conflicts->count);
  } else {
    raise(Kind::conflict, refusedSave);
  }
}

void OutsideChangeModel::saveRefused() {
  if (merge_) return;
  // Recorded first, so the watcher's own event for this disk version does not raise the conflict
  // again without its refusedSave.
  lastRaisedDiskState_ = keyOf(host_.documentSession()->checkDiskChange());
  handleOutsideChangeWithEdits(true);
}

void OutsideChangeModel::applyMergeResult(const core::DocumentState& state, bool refusedSave) {
  lastRaisedDiskState_.reset();
  // Cleared before the steps below, so that the last test can tell whether one of them raised a
  // notice. Such a notice stays and is not covered by the merged one.
  setBanner(std::nullopt);
  host_.takeSessionDocument(state);
  if (refusedSave && state.isDirty) host_.saveDocument();
  if (!banner_) raise(Kind::merged);
}

void OutsideChangeModel::reloadDiskVersion(bool showBanner) {
  core::DocumentState state;
  try {
    // On failure the text and the banner stay as they are, so a conflict on show keeps its
    // buttons.
    state = host_.documentSession()->reloadFromDisk();
  } catch (const core::WrenError& error) {
    Log::editor.error(std::string("Failed to reload from disk: ") + error.what());
    host_.showAlert("Reload Failed", errorSentence(error));
    return;
  }
  host_.takeSessionDocument(state);
  if (showBanner) {
    raise(Kind::reloaded);
  } else {
    setBanner(std::nullopt);
  }
}

void OutsideChangeModel::keepMine() {
  if (!banner_) return;
  // A copy, because setBanner clears banner_ before the kind and refusedSave are read.
  // Acknowledging comes first: if it fails, the banner stays. Without a refused save, the edits
  // are kept but not written.
  const ExternalChangeState shown = *banner_;
  try {
    host_.documentSession()->acknowledgeDiskChange();
  } catch (const core::WrenError& error) {
    host_.showAlert("Could Not Keep Your Version", errorSentence(error));
    return;
  }
  setBanner(std::nullopt);
  if (shown.kind == Kind::conflict && shown.refusedSave) host_.saveDocument();
}

void OutsideChangeModel::saveDeletedFile() {
  setBanner(std::nullopt);
  // Every deletion has the same key, so without this a second deletion of the restored file could
  // pass unannounced.
  lastRaisedDiskState_.reset();
  textBeforeDeletion_.reset();
  host_.saveDocument();
}

void OutsideChangeModel::dismiss() { setBanner(std::nullopt); }

// Saves finish off the main thread: the information banner of a merge that saved at once was
// raised before the save came back and stays to close itself.
void OutsideChangeModel::documentSaved() {
  if (banner_ && !banner_->informational()) setBanner(std::nullopt);
}

void OutsideChangeModel::openMergeWindow(bool refusedSave) {
  if (merge_) return;
  // The merge session must include pending edits, since its apply refuses when the document no
  // longer equals the text it started from.
  host_.flushPendingEdits();
  core::MergeSession session;
  try {
    session = host_.documentSession()->beginOutsideChangeMerge();
  } catch (const core::WrenError&) {
    // Among others NothingToMerge: the disk matches the last save again.
    raise(Kind::conflict, refusedSave);
    return;
  }
  merge_ = std::make_shared<MergeWindowModel>(host_.documentSession(), "Merge changes to " + host_.documentFileName(),
                                              std::move(session));
  merge_->onApplied = [this](const core::DocumentState& state) { mergeApplied(state); };
  merge_->onCancelled = [this] { mergeWindowDismissed(); };
  // Holds a value, even if false, while a merge is open; mergeWindowDismissed relies on that.
  mergeRefusedSave_ = refusedSave;
  setBanner(std::nullopt);
  mergeChanged.emit();
}

void OutsideChangeModel::mergeApplied(const core::DocumentState& state) {
  const bool refusedSave = mergeRefusedSave_.value_or(false);
  mergeRefusedSave_.reset();
  // Cleared before the signal, whose listeners read the merge back, and before applyMergeResult,
  // whose save could be refused: saveRefused ignores calls while merge_ is set. The merge model
  // itself lives on until its handleMessage returns.
  merge_.reset();
  mergeChanged.emit();
  applyMergeResult(state, refusedSave);
}

void OutsideChangeModel::mergeWindowDismissed() {
  const bool wasOpen = merge_ != nullptr;
  merge_.reset();
  if (wasOpen) mergeChanged.emit();
  // Empty when no merge was open or its end was already handled, so a second call stops here.
  if (!mergeRefusedSave_) return;
  const bool refusedSave = *mergeRefusedSave_;
  mergeRefusedSave_.reset();
  // The conflict the window was opened for may be unchanged on disk; without this reset
  // handleDiskChange could take it for one already announced.
  lastRaisedDiskState_.reset();
  host_.flushPendingEdits();
  const core::DiskChange change = host_.documentSession()->checkDiskChange();
  const auto* modified = std::get_if<core::DiskChange::Modified>(&change.value);
  if (modified && modified->localDirty) {
    lastRaisedDiskState_ = keyOf(change);
    // Called directly because handleDiskChange would pass false, and the banner would lose its
    // Overwrite button.
    handleOutsideChangeWithEdits(refusedSave);
  } else {
    handleDiskChange();
  }
}

void OutsideChangeModel::perform(BannerAction action) {
  // Clicks arrive on a later loop turn, so the banner may be gone by now; the flag then reads
  // false.
  const bool refusedSave = banner_ && banner_->refusedSave;
  switch (action) {
    case BannerAction::openMerge: openMergeWindow(refusedSave); return;
    case BannerAction::reload: reloadDiskVersion(false); return;
    case BannerAction::keepMine: keepMine(); return;
    case BannerAction::saveDeleted: saveDeletedFile(); return;
    case BannerAction::dismiss: dismiss(); return;
  }
}

void OutsideChangeModel::raise(Kind kind, bool refusedSave, Merge merge, uint32_t count) {
  // The fresh id makes two otherwise equal notices differ, so setBanner accepts the second and
  // restarts its timer.
  setBanner(ExternalChangeState{nextId_++, kind, refusedSave, host_.documentFileName(), merge, count});
}

void OutsideChangeModel::removeBannerOf(Kind kind) {
  if (banner_ && banner_->kind == kind) setBanner(std::nullopt);
}

void OutsideChangeModel::setBanner(std::optional<ExternalChangeState> banner) {
  // With fresh ids from raise, this in practice catches clearing when no banner is shown, and
  // spares listeners an empty signal.
  if (banner == banner_) return;
  banner_ = std::move(banner);
  // A banner that replaces an information banner is never closed by the old one's timer.
  autoClose_.cancel();
  if (banner_ && banner_->informational()) {
    // The id is captured by value, so the timer closes the banner it was started for and no later
    // one.
    autoClose_ = scheduler_.schedule(kInformationLifetime, [this, id = banner_->id] {
      if (banner_ && banner_->id == id) setBanner(std::nullopt);
    });
  }
  bannerChanged.emit();
}

}  // namespace wren::app

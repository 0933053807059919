/*
 * Keeps the version list of the open note and does the work on it: diffs, commits and restores.
 * The document's loaded and saved signals start a reload, which reads the history on a worker and
 * puts it in place on the main queue. listedPath_ records which note the list belongs to, so one
 * note's versions are not taken for another's. The document is held weakly, so each operation
 * locks it first and has an answer for when it is gone. Reading a version's content, by contrast,
 * runs on the caller's thread.
 */
#include "history/version_history_model.hpp"

#include <glib.h>

#include "document/editor_view_model.hpp"
#include "support/atomic_file.hpp"
#include "support/error_text.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;

std::shared_ptr<VersionHistoryModel> VersionHistoryModel::create(const std::shared_ptr<EditorViewModel>& document,
                                                                 WorkerQueue& workers, MainQueue& main) {
  std::shared_ptr<VersionHistoryModel> model(new VersionHistoryModel(document, workers, main));
  // The handlers hold the model weakly, since a strong reference stored in the document's signals
  // would keep the model alive as long as the document.
  std::weak_ptr<VersionHistoryModel> weak = model;
  const auto reload = [weak] {
    if (auto self = weak.lock()) self->loadFileHistory();
  };
  model->connections_.push_back(document->documentLoaded.connect(reload));
  model->connections_.push_back(document->saved.connect(reload));
  // Edits are only passed on as documentChanged. They leave the recorded versions as they are, so
  // no reload is needed.
  const auto noteChanged = [weak] {
    if (auto self = weak.lock()) self->documentChanged.emit();
  };
  model->connections_.push_back(document->changed.connect(noteChanged));
  model->connections_.push_back(document->contentCommitted.connect(noteChanged));
  // The document may already have a note open, whose loaded signal has then passed.
  model->loadFileHistory();
  return model;
}

VersionHistoryModel::VersionHistoryModel(std::weak_ptr<EditorViewModel> document, WorkerQueue& workers,
                                         MainQueue& main)
    : document_(std::move(document)), workers_(workers), main_(main) {}

VersionHistoryModel::~VersionHistoryModel() {
  for (auto& connection : connections_) connection.disconnect();
}

void VersionHistoryModel::loadFileHistory() {
  const auto document = document_.lock();
  if (!document) return;
  const std::optional<std::string> path = document->documentPath();
  if (!path) {
    // Any load still running is for a note that is no longer open.
    loads_.invalidate();
    // The dropped load will no longer reset this flag, so it is done here.
    loading_ = false;
    history_.clear();
    truncated_ = false;
    listedPath_.reset();
    changed.emit();
    return;
  }
  // A reload of the same note, as after a save, keeps the old list on screen until the new one
  // arrives. Only a different path empties it first.
  if (listedPath_ != path) {
    // Until the new note's versions arrive, the list shows none rather than the last note's.
    history_.clear();
    truncated_ = false;
    listedPath_.reset();
    changed.emit();
  }
  struct Result {
    std::string path;
    std::optional<core::GitHistoryResult> history;
  };
  loading_ = true;
  runLatestOffMain(
      workers_, main_, shared_from_this(), loads_,
      [session = document->session(), path = *path] {
        // The path travels with the answer, so the main thread can tell which note it was read
        // for.
        Result result{path, std::nullopt};
        try {
          result.history = session->getGitHistory();
        } catch (const core::WrenError&) {
          // No history to show is what the list says.
        }
        return result;
      },
      [](VersionHistoryModel& self, Result result) {
        // The note may have changed after the request was made, without a new one yet.
        const auto document = self.document_.lock();
        if (!document || document->documentPath() != result.path) return;
        self.loading_ = false;
        // A failed read gives an empty list that is not marked as truncated, and still counts as
        // listed for this path.
        self.history_ = result.history ? std::move(result.history->commits) : std::vector<core::CommitInfo>{};
        self.truncated_ = result.history && result.history->truncated;
        self.listedPath_ = result.path;
        self.changed.emit();
      });
}

VersionHistoryModel::Read VersionHistoryModel::contentAtCommit(EditorViewModel& document, const std::string& hash) {
  try {
    // An empty document is a valid text, so failure is told by a missing text and not by an empty
    // one.
    return {document.session()->getGitContentAtCommit(hash), {}};
  } catch (const core::WrenError& error) {
    Log::git.error(std::string("Failed to fetch commit content: ") + error.what());
    return {std::nullopt, errorSentence(error)};
  }
}

// The two texts are filled in only when both could be read. Otherwise error is set and they stay
// empty, though the heading and subtitle may already be there.
VersionDiff VersionHistoryModel::diffOf(size_t index) {
  VersionDiff diff;
  const auto document = document_.lock();
  if (!document || index >= history_.size()) {
    diff.error = "That version is no longer listed.";
    return diff;
  }
  const core::CommitInfo& version = history_[index];
  diff.heading = "Changes in \u201C" + version.message + "\u201D";
  // Shows the first seven characters of the hash, so "a1b2c3d4e5" becomes "a1b2c3d". A shorter
  // hash is shown whole.
  diff.subtitle = formatTimestamp(version.timestamp) + " \u00B7 " + version.hash.substr(0, 7);
  // The parent is looked up among the listed versions. In a truncated list the oldest one shown
  // may have predecessors, which is why the subtitle says "first version shown".
  const auto parent = core::timelineParentHash(history_, static_cast<uint32_t>(index));
  if (!parent) diff.subtitle += " \u00B7 first version shown, compared with an empty document";
  Read newer = contentAtCommit(*document, version.hash);
  // Without a parent the older side is a present but empty string, which passes the check below,
  // so the whole version shows as added.
  Read older = parent ? contentAtCommit(*document, *parent) : Read{std::string(), {}};
  if (!newer.text || !older.text) {
    // When both reads fail, the newer version's error is the one reported.
    diff.error = "Couldn't read this version: " + (newer.text ? older.error : newer.error);
    return diff;
  }
  diff.newText = std::move(*newer.text);
  diff.oldText = std::move(*older.text);
  return diff;
}

VersionDiff VersionHistoryModel::unsavedDiff() {
  VersionDiff diff{"Unsaved changes", "Compared with the last saved version", {}, {}, {}};
  const auto document = document_.lock();
  if (!document) {
    diff.error = "The window is closing.";
    return diff;
  }
  // The list on screen may be another note's for a moment after a switch: its versions are no base.
  static const std::vector<core::CommitInfo> none;
  // Both choices are existing vectors, so the reference binds to one of them without copying the
  // history.
  const auto& listed = listedPath_ == document->documentPath() ? history_ : none;
  const core::UnsavedBaseSource base = core::timelineUnsavedBase(listed, document->documentPath());
  // The base is a listed version or the file on disk. If it is neither, oldText stays empty and
  // the whole note shows as new.
  if (const auto* version = std::get_if<core::UnsavedBaseSource::Commit>(&base.value)) {
    Read read = contentAtCommit(*document, version->hash);
    if (!read.text) {
      diff.error = "Couldn't read the last saved version: " + read.error;
      return diff;
    }
    diff.oldText = std::move(*read.text);
  } else if (const auto* file = std::get_if<core::UnsavedBaseSource::DiskFile>(&base.value)) {
    auto text = readWholeFile(file->path);
    // The file may hold bytes that are not UTF-8. As the length is passed explicitly, a nul byte
    // inside the file fails the check too, while an empty file passes.
    if (!text || !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
      diff.error = "Couldn't read the note on disk as text.";
      return diff;
    }
    diff.oldText = std::move(*text);
  }
  // The newer side is the document's text in memory, not what was last written to disk.
  diff.newText = document->markdownText();
  return diff;
}

// The outcome arrives through done: at once when the document is gone, otherwise when
// commitVersion answers.
void VersionHistoryModel::commit(const std::string& message, std::function<void(Outcome)> done) {
  const auto document = document_.lock();
  if (!document) {
    done({Outcome::Kind::failed, "The window is closing."});
    return;
  }
  // The window's save reloads the list once the version is in.
  document->commitVersion(message, [done = std::move(done)](const std::optional<core::WrenError>& error, bool recorded) {
    // The error is tested before recorded, so a failed save is not reported as a note without
    // changes.
    if (error) {
      Log::git.error(std::string("Failed to commit changes: ") + error->what());
      done({Outcome::Kind::failed, "Couldn't save a version: " + errorSentence(*error)});
    } else if (!recorded) {
      done({Outcome::Kind::unchanged,
            "Nothing has changed since the last version: the history records a version only when the "
            "note changes, so this description was not kept."});
    } else {
      // An outcome left at its defaults means success, as it does in revertToCommit.
      done({});
    }
  });
}

VersionHistoryModel::Outcome VersionHistoryModel::revertToCommit(const std::string& hash, bool discardUnsaved) {
  const auto document = document_.lock();
  if (!document) return {Outcome::Kind::failed, "The window is closing."};
  // Asked before anything is touched. The caller can get the user's consent and call again with
  // discardUnsaved set to true.
  if (document->hasUnsavedChanges() && !discardUnsaved) return {Outcome::Kind::needsConfirmation, {}};
  try {
    // The session reverts first and the document takes over its state afterwards, so a refused
    // revert leaves the editor's text and unsaved edits as they were.
    document->session()->revertCurrentFileToCommit(hash);
  } catch (const core::WrenError& error) {
    Log::git.error(std::string("Failed to revert to version: ") + error.what());
    return {Outcome::Kind::failed, "Couldn't restore this version: " + errorSentence(error)};
  }
  // The window takes the restored text as a new document; its loading reloads this list.
  document->takeRevertedDocument(document->session()->getDocumentState());
  return {};
}

bool VersionHistoryModel::documentHasUnsavedChanges() {
  const auto document = document_.lock();
  // A document that is gone counts as having no unsaved changes.
  return document && document->hasUnsavedChanges();
}

std::string VersionHistoryModel::formatTimestamp(int64_t seconds) {
  GDateTime* utc = g_date_time_new_from_unix_utc(seconds);
  // A time outside the range GLib can represent gives an empty text.
  if (!utc) return {};
  GDateTime* local = g_date_time_to_local(utc);
  // %x follows the user's locale for the date. If the conversion to local time fails, the UTC time
  // is shown instead.
  gchar* text = g_date_time_format(local ? local : utc, "%x %H:%M");
  std::string result = text ? text : "";
  g_free(text);
  if (local) g_date_time_unref(local);
  g_date_time_unref(utc);
  return result;
}

}  // namespace wren::app

#include "document/editor_view_model.hpp"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "support/atomic_file.hpp"
#include "support/error_text.hpp"
#include "support/file_name.hpp"
#include "support/logger.hpp"
#include "support/text_trim.hpp"
#include "pages/launch_policy.hpp"
#include "pages/wiki_link_target.hpp"

namespace wren::app {

namespace core = wrenfold_core;
using namespace std::chrono_literals;

namespace {

// The same bound the core keeps for reading a file back from disk.
constexpr std::uintmax_t kMaxOpenBytes = 52'428'800;

// Runs one call of the core; its refusal becomes the outcome's failure.
template <class Outcome, class Call>
bool attempt(Outcome& outcome, typename Outcome::Failed failure, Call call) {
  try {
    call();
    return true;
  } catch (const core::WrenError& error) {
    outcome.failed = failure;
    outcome.error = error;
    return false;
  }
}

// A save the core refused because the file on disk is no longer the one it last read or wrote.
bool refusedAsChangedOnDisk(const core::WrenError& error) {
  return std::holds_alternative<core::WrenError::FileChangedOnDisk>(error.value());
}

// The session's state without its text, which the main thread already has.
core::DocumentState factsOf(core::DocumentSession& session) {
  core::DocumentState state = session.getDocumentState();
  std::string().swap(state.content);
  return state;
}

// The newest version in the note's history, if any can be read.
std::optional<std::string> newestVersion(core::DocumentSession& session) {
  try {
    auto history = session.getGitHistory();
    if (!history.commits.empty()) return std::move(history.commits.front().hash);
  } catch (const core::WrenError&) {
    // No history to compare with: what the commit answers decides.
  }
  return std::nullopt;
}

}  // namespace

PreviewRenderer coreRenderer(std::shared_ptr<core::WrenCore> wrenCore) {
  return [wrenCore = std::move(wrenCore)](const std::string& text, core::DocumentKind kind) {
    return wrenCore->renderPreviewBody(text, kind);
  };
}

std::shared_ptr<EditorViewModel> EditorViewModel::create(EditorServices services) {
  std::shared_ptr<EditorViewModel> model(new EditorViewModel(std::move(services)));
  model->hasWorkspace_ = model->session_->getWorkspaceRoot().has_value();
  // A session just made is shared with no one: asking it here waits for nothing.
  model->takeLoadedDocument(model->session_->getDocumentState());
  std::weak_ptr<EditorViewModel> weak = model;
  model->recentsConnection_ = model->services_.app.recentsChanged.connect([weak] {
    if (auto self = weak.lock()) self->reloadRecents();
  });
  model->loadStateFromCore();
  // The grammars compile now rather than on the first key of each language.
  if (model->services_.background) model->services_.background->submit([] { core::warmUpHighlighting(); });
  return model;
}

EditorViewModel::~EditorViewModel() { recentsConnection_.disconnect(); }

EditorViewModel::EditorViewModel(EditorServices services)
    : services_(std::move(services)), session_(services_.core->newSession()), documentLine_(services_.workers) {}

template <class Work, class Apply>
void EditorViewModel::onDocumentLine(Work work, Apply apply) {
  ++documentWorkInFlight_;
  runEveryOffMain(documentLine_, services_.mainQueue, shared_from_this(), std::move(work),
                    [apply = std::move(apply)](EditorViewModel& self, auto result) mutable {
                      --self.documentWorkInFlight_;
                      apply(self, std::move(result));
                    });
}

EditorViewModel::SharedText EditorViewModel::textForSession() {
  // While another note is on its way in, the text on screen is the leaving note's (already
  // handed over with the request): it must never reach the session, which may hold the new one.
  if (switchesInFlight_ > 0 || sessionRevision_ == textRevision_) return nullptr;
  sessionRevision_ = textRevision_;
  return markdownText_;
}

void EditorViewModel::replaceText(std::string text) {
  markdownText_ = std::make_shared<std::string>(std::move(text));
  ++textRevision_;
}

std::string& EditorViewModel::textToEdit() {
  if (markdownText_.use_count() != 1) {
    markdownText_ = std::make_shared<std::string>(*markdownText_);
  } else {
    // The last worker to let go of it has finished reading it.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *markdownText_;
}

void EditorViewModel::editorTextDidChange(const std::string& text) {
  if (text != *markdownText_) {
    replaceText(text);
    textUpdates.emit(text);
    // Marked unsaved with the key itself, not once the core has the text.
    updateWindowTitle();
  }
  planTextPush();
}

bool EditorViewModel::editorTextEdited(const std::vector<TextEdit>& edits) {
  if (!applyTextEdits(textToEdit(), edits)) return false;
  ++textRevision_;
  textUpdates.emit(*markdownText_);
  updateWindowTitle();
  planTextPush();
  return true;
}

void EditorViewModel::planTextPush() {
  std::weak_ptr<EditorViewModel> weak = weak_from_this();
  coreUpdate_ = services_.scheduler.schedule(150ms, [weak, revision = textRevision_] {
    auto self = weak.lock();
    // A keystroke's text never replaces a newer text the window took from outside meanwhile.
    if (self && self->textRevision_ == revision) self->pushTextToSession();
  });
  schedulePreviewRender();
}

void EditorViewModel::pushTextToSession() {
  // The session's text is known here: reading it back would copy the whole note once more per key.
  auto text = textForSession();
  if (!text) return;
  ++writesInFlight_;
  onDocumentLine(
      [session = session_, text = std::move(text)] {
        session->setContent(*text);
        return Outcome{.state = factsOf(*session)};
      },
      [](EditorViewModel& self, Outcome outcome) {
        --self.writesInFlight_;
        self.takeFacts(outcome.state);
        self.contentCommitted.emit();
      });
}

void EditorViewModel::commitTextToSession() {
  pushTextToSession();
  schedulePreviewRender();
}

void EditorViewModel::whenSessionHoldsText(std::function<void()> work) {
  commitTextToSession();
  onDocumentLine(
      [work = std::move(work)] {
        work();
        return Outcome{};
      },
      [](EditorViewModel&, Outcome) {});
}

void EditorViewModel::applyExternalEdit(const std::string& text) {
  coreUpdate_.cancel();
  replaceText(text);
  // Raised before the text is announced, so the window takes it whole instead of judging it
  // as an echo of its own typing.
  ++externalEditGeneration_;
  textUpdates.emit(text);
  changed.emit();
  commitTextToSession();
}

void EditorViewModel::appendToDocument(const std::string& text) {
  const std::string trimmed = trimWhitespace(text);
  if (trimmed.empty()) return;
  std::string separator;
  const std::string& current = *markdownText_;
  if (current.empty() || current.ends_with("\n\n")) {
    separator = "";
  } else if (current.ends_with('\n')) {
    separator = "\n";
  } else {
    separator = "\n\n";
  }
  applyExternalEdit(current + separator + trimmed);
}

void EditorViewModel::schedulePreviewRender() {
  // A render already scheduled or running is stale from now on.
  renders_.invalidate();
  if (!services_.renderPreview) return;
  std::weak_ptr<EditorViewModel> weak = weak_from_this();
  render_ = services_.scheduler.schedule(200ms, [weak] {
    if (auto self = weak.lock()) self->renderPreviewNow();
  });
}

void EditorViewModel::renderPreviewNow() {
  render_.cancel();
  if (!services_.renderPreview) {
    renders_.invalidate();
    return;
  }
  // A long note takes long to render: renders run one at a time, so keys typed during one do
  // not stack up more on the workers. The newest text is rendered once the running one ends.
  if (renderRunning_) {
    renders_.invalidate();
    renderWaiting_ = true;
    return;
  }
  renderRunning_ = true;
  renderingSource_ = currentPreviewSource();
  runLatestOffMain(
      services_.workers, services_.mainQueue, shared_from_this(), renders_,
      [text = SharedText(markdownText_), kind = facts_.kind, render = services_.renderPreview] { return render(*text, kind); },
      [](EditorViewModel& self, std::string html) {
        self.previewHtml_ = std::move(html);
        self.shownSource_ = self.renderingSource_;
        self.previewChanged.emit();
        self.renderEnded();
      },
      [](EditorViewModel& self) { self.renderEnded(); });
}

void EditorViewModel::renderEnded() {
  renderRunning_ = false;
  if (renderWaiting_) {
    renderWaiting_ = false;
    renderPreviewNow();
  }
  servePreviewWaiters();
}

void EditorViewModel::whenPreviewCurrent(std::function<void()> then) {
  previewWaiters_.push_back(std::move(then));
  servePreviewWaiters();
}

void EditorViewModel::servePreviewWaiters() {
  if (previewWaiters_.empty()) return;
  if (!services_.renderPreview || shownSource_ == currentPreviewSource()) {
    // Taken out first: a waiter may wait again.
    auto waiters = std::move(previewWaiters_);
    previewWaiters_.clear();
    for (auto& waiter : waiters) waiter();
    return;
  }
  // A running render of this text either lands or was outdated by a request that renders again.
  const bool renderOnItsWay = renderWaiting_ || (renderRunning_ && renderingSource_ == currentPreviewSource());
  if (!renderOnItsWay) renderPreviewNow();
}

void EditorViewModel::takeFacts(const core::DocumentState& state) {
  const bool kindChanged = state.kind != facts_.kind;
  facts_ = {state.filePath, state.isDirty, state.kind};
  outsideChanges_.documentPathIs(facts_.path);
  updateWindowTitle();
  if (kindChanged) changed.emit();
}

void EditorViewModel::flushPendingEdits() {
  coreUpdate_.cancel();
  if (sessionRevision_ == textRevision_) return;
  session_->setContent(*markdownText_);
  sessionRevision_ = textRevision_;
  takeFacts(factsOf(*session_));
}

void EditorViewModel::takeSessionDocument(const core::DocumentState& state) {
  coreUpdate_.cancel();
  replaceText(state.content);
  sessionRevision_ = textRevision_;
  // Raised before the text is announced, as for any outside edit.
  ++externalEditGeneration_;
  textUpdates.emit(*markdownText_);
  takeFacts(state);
  renderPreviewNow();
  changed.emit();
}

void EditorViewModel::takeRevertedDocument(core::DocumentState state) {
  coreUpdate_.cancel();
  ++documentGeneration_;
  takeLoadedDocument(std::move(state));
  documentLoaded.emit();
}

void EditorViewModel::refreshDocumentFacts() { takeFacts(factsOf(*session_)); }

void EditorViewModel::takeLoadedDocument(core::DocumentState state) {
  replaceText(std::move(state.content));
  sessionRevision_ = textRevision_;
  facts_ = {state.filePath, state.isDirty, state.kind};
  outsideChanges_.documentPathIs(facts_.path);
  if (facts_.path) history_.seed(*facts_.path);
  textUpdates.emit(*markdownText_);
  // Rendered off the main thread like every other render: opening a large note must not stall
  // the window.
  renderPreviewNow();
  updateWindowTitle();
  changed.emit();
}

std::string EditorViewModel::titleFor(const std::optional<std::string>& path, bool dirty) {
  std::string name = path ? fileNameOf(*path) : "Untitled";
  return dirty ? "\u2022 " + name : name;
}

void EditorViewModel::updateWindowTitle() {
  std::string title = titleFor(facts_.path, hasUnsavedChanges());
  if (title == windowTitle_) return;
  windowTitle_ = std::move(title);
  changed.emit();
}

void EditorViewModel::raiseAlert(const std::string& title, const std::string& message) { alert.emit(title, message); }

void EditorViewModel::reportFailure(const std::string& logPrefix, const std::string& title,
                                    const core::WrenError& error, const std::string& message) {
  // The log keeps the reflected form (type, case, payload); the alert the error's own sentence.
  Log::editor.error(logPrefix + error.what());
  raiseAlert(title, message.empty() ? errorSentence(error) : message);
}

bool EditorViewModel::raisedWindowHoldingIt(const core::WrenError& error) {
  const auto* open = std::get_if<core::WrenError::AlreadyOpen>(&error.value());
  return open && windowRaiser_ && windowRaiser_(open->sessionId);
}

void EditorViewModel::newDocument(CommandDone done) {
  coreUpdate_.cancel();
  ++switchesInFlight_;
  onDocumentLine(
      [session = session_] {
        Outcome outcome;
        if (attempt(outcome, Outcome::Failed::core, [&] { session->newFile(); })) {
          return Outcome{.state = session->getDocumentState()};
        }
        outcome.state = factsOf(*session);
        return outcome;
      },
      [done = std::move(done)](EditorViewModel& self, Outcome outcome) {
        self.finishSwitch(std::move(outcome), {}, false, done);
      });
}

void EditorViewModel::openPath(const std::string& path, CommandDone done) { switchToPath(path, false, std::move(done)); }

void EditorViewModel::switchToPath(const std::string& path, bool fromHistory, CommandDone done) {
  coreUpdate_.cancel();
  auto text = textForSession();
  const bool writes = text != nullptr;
  writesInFlight_ += writes;
  ++switchesInFlight_;
  onDocumentLine(
      [session = session_, path, text = std::move(text)] {
        // The text is the session's from the request on, whatever becomes of the open.
        if (text) session->setContent(*text);
        Outcome outcome;
        std::error_code sizeError;
        const auto size = std::filesystem::file_size(path, sizeError);
        if (!sizeError && size > kMaxOpenBytes) {
          outcome.failed = Outcome::Failed::tooLarge;
        } else {
          // The note being left is saved first when it has a file and unsaved changes; a
          // refused save stops the switch.
          const auto leaving = factsOf(*session);
          if ((!leaving.filePath || !leaving.isDirty ||
               attempt(outcome, Outcome::Failed::savingFirst, [&] { session->saveFile(); })) &&
              attempt(outcome, Outcome::Failed::core, [&] { session->openFile(path); })) {
            return Outcome{.state = session->getDocumentState()};
          }
        }
        outcome.state = factsOf(*session);
        return outcome;
      },
      [path, writes, fromHistory, done = std::move(done)](EditorViewModel& self, Outcome outcome) {
        self.writesInFlight_ -= writes;
        self.finishSwitch(std::move(outcome), path, fromHistory, done);
      });
}

void EditorViewModel::finishSwitch(Outcome outcome, const std::string& path, bool fromHistory,
                                   const CommandDone& done) {
  --switchesInFlight_;
  const bool loaded = outcome.failed == Outcome::Failed::no;
  if (loaded) {
    ++documentGeneration_;
    takeLoadedDocument(std::move(outcome.state));
    if (path.empty()) {
      history_.clear();
    } else if (!fromHistory) {
      history_.record(facts_.path.value_or(path));
    }
    loadStateFromCore();
    documentLoaded.emit();
  } else {
    takeFacts(outcome.state);
    if (outcome.failed == Outcome::Failed::tooLarge) {
      raiseAlert("Could Not Open File", "The file is larger than 50 MB.");
    } else if (outcome.failed == Outcome::Failed::savingFirst && refusedAsChangedOnDisk(*outcome.error)) {
      outsideChanges_.saveRefused();
    } else if (outcome.failed == Outcome::Failed::savingFirst) {
      reportFailure("Failed to save before switching: ", "Save Failed", *outcome.error);
    } else if (path.empty()) {
      reportFailure("Failed to start a new note: ", "Could Not Create Note", *outcome.error);
    } else if (!raisedWindowHoldingIt(*outcome.error)) {
      reportFailure("Failed to open file: ", "Could Not Open File", *outcome.error,
                    errorSentence(*outcome.error, FileAttempt{path, FileAttempt::Act::open}));
    }
    // The note stays: text that reached it during the attempt goes to the core as usual.
    if (!switchingDocument()) pushTextToSession();
  }
  if (done) done(loaded);
  switchSettled.emit();
}

void EditorViewModel::openWorkspace(const std::string& folder) {
  try {
    session_->setWorkspaceRoot(folder);
  } catch (const core::WrenError& error) {
    reportFailure("Failed to set workspace path: ", "Could Not Open Folder", error,
                  folderOpenErrorMessage(error, folder));
    return;
  }
  // Folder access is always granted here, so the previous root needs no release.
  hasWorkspace_ = true;
  workspaceOpened.emit();
  // The core lists the folder among the recent workspaces.
  services_.app.recentsChanged.emit();
  changed.emit();
}

void EditorViewModel::workspaceUnreadable() {
  hasWorkspace_ = false;
  changed.emit();
}

std::string EditorViewModel::folderOpenErrorMessage(const core::WrenError& error, const std::string& folder) {
  const std::string quoted = "\"" + fileNameOf(folder) + "\"";
  const std::string* message = nullptr;
  if (const auto* io = std::get_if<core::WrenError::IoError>(&error.value())) message = &io->message;
  if (const auto* generic = std::get_if<core::WrenError::Generic>(&error.value())) message = &generic->message;
  if (message && message->starts_with("Workspace path is not a directory")) return quoted + " is not a folder.";
  if (message && !message->empty()) return quoted + " could not be opened as a folder. " + *message;
  return quoted + " could not be opened as a folder.";
}

template <class Write, class Finish>
void EditorViewModel::writeShownText(Write write, Finish finish) {
  coreUpdate_.cancel();
  onDocumentLine(
      [session = session_, text = textForSession(), write = std::move(write)] {
        Outcome outcome;
        if (text) session->setContent(*text);
        write(*session, outcome);
        outcome.state = factsOf(*session);
        return outcome;
      },
      std::move(finish));
}

void EditorViewModel::save(CommandDone done) {
  ++writesInFlight_;
  writeShownText(
      [](core::DocumentSession& session, Outcome& outcome) {
        if (!factsOf(session).filePath) {
          outcome.failed = Outcome::Failed::untitled;
        } else {
          attempt(outcome, Outcome::Failed::core, [&] { session.saveFile(); });
        }
      },
      [done = std::move(done)](EditorViewModel& self, Outcome outcome) {
        --self.writesInFlight_;
        self.finishSave(outcome, "Failed to save: ", self.facts_.path, done);
      });
}

void EditorViewModel::saveAs(const std::string& path, CommandDone done) {
  ++writesInFlight_;
  writeShownText(
      [path](core::DocumentSession& session, Outcome& outcome) {
        attempt(outcome, Outcome::Failed::core, [&] { session.saveAs(path); });
      },
      [path, done = std::move(done)](EditorViewModel& self, Outcome outcome) {
        --self.writesInFlight_;
        const bool saved = outcome.failed == Outcome::Failed::no;
        self.finishSave(outcome, "Failed to save as: ", path, done);
        // The core lists the new path among the recent files: every window reads its lists again.
        if (saved) self.services_.app.recentsChanged.emit();
      });
}

void EditorViewModel::exportHtml(const std::string& path, CommandDone done) {
  writeShownText(
      [path](core::DocumentSession& session, Outcome& outcome) {
        attempt(outcome, Outcome::Failed::core, [&] { session.exportHtml(path); });
      },
      [done = std::move(done)](EditorViewModel& self, Outcome outcome) {
        self.takeFacts(outcome.state);
        const bool written = outcome.failed == Outcome::Failed::no;
        if (!written && outcome.error) self.reportFailure("Failed to export HTML: ", "Export Failed", *outcome.error);
        if (done) done(written);
      });
}

void EditorViewModel::commitVersion(const std::string& description, VersionCommitted done) {
  ++writesInFlight_;
  writeShownText(
      [description](core::DocumentSession& session, Outcome& outcome) {
        const auto before = newestVersion(session);
        std::string hash;
        if (!attempt(outcome, Outcome::Failed::core, [&] { hash = session.commitCurrentFile(description); })) return;
        // An unchanged note is answered with the version it already had (or the folder's newest).
        outcome.recordedVersion = hash != before && newestVersion(session) == hash;
      },
      [done = std::move(done)](EditorViewModel& self, Outcome outcome) {
        --self.writesInFlight_;
        self.takeFacts(outcome.state);
        if (outcome.failed == Outcome::Failed::no) self.announceWritten();
        if (done) done(outcome.error, outcome.recordedVersion);
      });
}

void EditorViewModel::announceWritten() {
  renderPreviewNow();
  outsideChanges_.documentSaved();
  saved.emit();
}

// The text stays as it is: keys typed while the save ran are newer than what was written.
void EditorViewModel::finishSave(const Outcome& outcome, const std::string& logPrefix,
                                 const std::optional<std::string>& target, const CommandDone& done) {
  takeFacts(outcome.state);
  switch (outcome.failed) {
    case Outcome::Failed::no:
      announceWritten();
      break;
    case Outcome::Failed::untitled:
      raiseAlert("Unsaved Document", "Please use 'Save As' to save this document.");
      break;
    default:
      if (refusedAsChangedOnDisk(*outcome.error)) {
        outsideChanges_.saveRefused();
      } else if (!raisedWindowHoldingIt(*outcome.error)) {
        const auto file = target ? std::optional(FileAttempt{*target, FileAttempt::Act::save}) : std::nullopt;
        reportFailure(logPrefix, "Save Failed", *outcome.error, errorSentence(*outcome.error, file));
      }
      break;
  }
  if (done) done(outcome.failed == Outcome::Failed::no);
}

bool EditorViewModel::hasUnsavedChanges() {
  return facts_.dirty || writesInFlight_ > 0 || sessionRevision_ != textRevision_;
}

bool EditorViewModel::isUntitled() { return !facts_.path; }

std::string EditorViewModel::documentFileName() {
  return facts_.path ? fileNameOf(*facts_.path) : "Untitled";
}

void EditorViewModel::reloadRecents() {
  recentFiles_ = services_.core->getRecentFiles();
  recentWorkspaces_ = services_.core->getRecentWorkspaces();
}

void EditorViewModel::loadStateFromCore() {
  // Posted: a window loads its state before its view listens for alerts.
  std::weak_ptr<EditorViewModel> weak = weak_from_this();
  services_.app.windowLoadingPreferences.emit([weak, &main = services_.mainQueue](const std::string& title,
                                                                                  const std::string& message) {
    main.post([weak, title, message] {
      if (auto self = weak.lock()) self->raiseAlert(title, message);
    });
  });
  reloadRecents();
  services_.app.recentsChanged.emit();
  hasWorkspace_ = session_->getWorkspaceRoot().has_value();
  restoreWorkspace();
  const core::UserPreferences prefs = services_.core->getPreferences();
  outsideChangeMerge_ = prefs.outsideChangeMerge;
  dailyNotes_.load(prefs.dailyNotes);
  changed.emit();
}

// A stored folder that can no longer be read leaves the window without a workspace, silently;
// the session keeps its root, so a window opened once the folder is back finds it again.
void EditorViewModel::restoreWorkspace() {
  const auto root = session_->getWorkspaceRoot();
  if (!root) return;
  std::error_code error;
  if (std::filesystem::is_directory(*root, error) && ::access(root->c_str(), R_OK | X_OK) == 0) return;
  Log::editor.info("Workspace path not accessible and no bookmark: " + *root);
  hasWorkspace_ = false;
}

std::function<void(core::UserPreferences&)> EditorViewModel::preferencesPart() {
  std::weak_ptr<EditorViewModel> weak = weak_from_this();
  return [weak](core::UserPreferences& prefs) {
    auto self = weak.lock();
    if (!self) return;
    self->preferencesSaving.emit(prefs);
    prefs.outsideChangeMerge = self->outsideChangeMerge_;
    prefs.dailyNotes = self->dailyNotes_.settings();
  };
}

void EditorViewModel::navigate(const std::string& path, bool fromHistory, CommandDone done) {
  if (leaveGuard_ && isUntitled() && hasUnsavedChanges()) {
    std::weak_ptr<EditorViewModel> weak = weak_from_this();
    leaveGuard_([weak, path, fromHistory, done = std::move(done)] {
      if (auto self = weak.lock()) self->switchToPath(path, fromHistory, done);
    });
    return;
  }
  switchToPath(path, fromHistory, std::move(done));
}

void EditorViewModel::goBack() { stepThroughHistory(history_.backTarget(), &NavigationHistory::steppedBack); }

void EditorViewModel::goForward() { stepThroughHistory(history_.forwardTarget(), &NavigationHistory::steppedForward); }

void EditorViewModel::stepThroughHistory(const std::optional<std::string>& target, void (NavigationHistory::*stepped)()) {
  if (!target) return;
  std::weak_ptr<EditorViewModel> weak = weak_from_this();
  navigate(*target, true, [weak, stepped](bool opened) {
    auto self = weak.lock();
    if (!self || !opened) return;
    (self->history_.*stepped)();
    self->changed.emit();
  });
}

void EditorViewModel::openWikiLink(const std::string& target) {
  struct WorkspaceFiles {
    std::optional<std::string> root;
    std::vector<std::string> files;
  };
  // Listing a large workspace takes long enough to stall typing, so the walk runs on the
  // document line; the link is followed only from the note it was clicked in.
  onDocumentLine(
      [session = session_] {
        WorkspaceFiles workspace{session->getWorkspaceRoot(), {}};
        if (workspace.root) workspace.files = workspaceFilePaths(session->getWorkspaceTree());
        return workspace;
      },
      [target, generation = documentGeneration_](EditorViewModel& self, WorkspaceFiles workspace) {
        // Another note is on screen or on its way: the link belonged to the one left.
        if (self.switchingDocument() || self.documentGeneration_ != generation) return;
        self.followWikiLink(resolveWikiLinkTarget(target, self.facts_.path, workspace.root, std::move(workspace.files)));
      });
}

void EditorViewModel::followWikiLink(const WikiLinkAction& action) {
  switch (action.kind) {
    case WikiLinkAction::Kind::openHere: navigate(action.value); return;
    case WikiLinkAction::Kind::openExternally:
      // Nothing that can run code is launched from a note's link.
      if (auto refusal = launchRefusal(action.value)) {
        raiseAlert("Link not followed", *refusal);
      } else {
        openWithDefaultApp.emit(action.value);
      }
      return;
    case WikiLinkAction::Kind::createNote: createNoteForWikiLink(action.value); return;
    case WikiLinkAction::Kind::refuse: raiseAlert("Link not followed", action.value); return;
    case WikiLinkAction::Kind::none: return;
  }
}

void EditorViewModel::createNoteForWikiLink(const std::string& name) {
  const auto& path = facts_.path;
  if (!path) return;
  std::string cleaned;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '/' || name[i] == '\\') continue;
    if (name.compare(i, 2, "..") == 0) {
      ++i;
      continue;
    }
    cleaned += name[i];
  }
  cleaned = trimWhitespace(cleaned);
  if (cleaned.empty()) return;
  // A hidden note would be one the workspace never lists.
  if (cleaned.starts_with('.')) return;
  if (hasControlCharacter(cleaned)) {
    raiseAlert("Link not followed", std::string(kControlRefused));
    return;
  }
  const std::string folder = std::filesystem::path(*path).parent_path().string();
  const std::filesystem::path note = std::filesystem::path(folder) / (cleaned + ".md");
  try {
    // An existing note of that name is opened unchanged.
    createFileAtomically(note, "# " + cleaned + "\n\n");
  } catch (const std::exception& error) {
    Log::editor.error(std::string("Failed to create file for wiki-link: ") + error.what());
    return;
  }
  // A name that was already a link to somewhere outside the folder is not followed.
  if (!realPathInside(folder, note.string())) {
    raiseAlert("Link not followed", std::string(kTraversalRefused));
    return;
  }
  navigate(note.string());
}

}  // namespace wren::app

// The controller of one editor window: its document session, the text pipeline (editor → core
// after 150 ms of quiet, preview render off the main thread after 200 ms, stale renders dropped),
// the window title, and opening and saving with their alerts. No GTK: views observe the signals.
// Every call of the session that touches the disk or holds its document lock for long runs on
// the window's own line of work off the main thread, in the order asked; the main thread keeps
// what it must answer at once (path, dirty, kind) from the results that come back.
// The window's other models (workspace, graph, history, assistant, sync…) are members of their
// own folders' types, which hear the three document events below instead of being called from
// here one by one.
//
// The editor road's one rule: the text on screen is the text a save writes, and any difference
// between them marks the window unsaved (its title too, from the key on). A save and a commit
// write the text on screen, the page's last keys included, and leave the window saved. Every path
// that puts a text into the window from anywhere but its editor (an open, a reload, a merge, a
// restore, a revert, an assistant edit, an outside change) raises the document or the
// external-edit generation and announces it, whether or not the text changed, so the editor page
// always ends on the window's generations: a page left on older ones sends every later key as
// stale, and the window would drop it.
#pragma once

#include <sigc++/sigc++.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_model.hpp"
#include "document/daily_notes_model.hpp"
#include "shell/document_commands.hpp"
#include "document/navigation_history.hpp"
#include "outside_changes/outside_change_model.hpp"
#include "support/main_queue.hpp"
#include "support/off_main.hpp"
#include "support/scheduler.hpp"
#include "support/serial_queue.hpp"
#include "support/text_edit.hpp"
#include "support/worker_queue.hpp"
#include "shell/window_registry.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct WikiLinkAction;

// Renders a preview body from a text and its kind; may run on any thread.
using PreviewRenderer = std::function<std::string(const std::string& text, wrenfold_core::DocumentKind kind)>;

struct EditorServices {
  std::shared_ptr<wrenfold_core::WrenCore> core;
  Scheduler& scheduler;
  MainQueue& mainQueue;
  WorkerQueue& workers;
  PreviewRenderer renderPreview;  // empty: the window shows no preview
  AppModel& app;  // the process's app model, which outlives every window; its core is `core`
  // Work nobody waits for; where given, each window warms up the core's highlighting there.
  WorkerQueue* background = nullptr;
};

// The core's preview body renderer (any thread).
PreviewRenderer coreRenderer(std::shared_ptr<wrenfold_core::WrenCore> core);

class EditorViewModel : public DocumentCommands,
                        public RegisteredWindowModel,
                        private OutsideChangeHost,
                        public std::enable_shared_from_this<EditorViewModel> {
 public:
  static std::shared_ptr<EditorViewModel> create(EditorServices services);
  ~EditorViewModel() override;

  // The editing pipeline.
  void editorTextDidChange(const std::string& text);
  // Edits typed in the editor, applied where they stand: a keystroke in a large note copies
  // nothing. False, and the text unchanged, when they do not fit it.
  bool editorTextEdited(const std::vector<TextEdit>& edits);
  void applyExternalEdit(const std::string& text);
  // The session put the note back to an earlier version: the window takes it as a new document.
  void takeRevertedDocument(wrenfold_core::DocumentState state);
  // The note as the session now holds it (re-read by the core after a restore), as an outside edit.
  void showSessionDocument(const wrenfold_core::DocumentState& state) { takeSessionDocument(state); }
  void appendToDocument(const std::string& text);
  // Hands the text on screen to the core now (it would otherwise go after 150 ms of quiet).
  void commitTextToSession();
  // Hands the text on screen to the session, then runs `work` on the document line once the
  // session holds it (the assistant's request carries the session's note).
  void whenSessionHoldsText(std::function<void()> work);
  void schedulePreviewRender();
  // Starts a render of the current text at once; any earlier one is dropped when it finishes.
  void renderPreviewNow();
  // Runs `then` once the preview holds a render of the text (and kind) the window has now, at
  // once when it already does or when the window renders no preview. A render is started if
  // none of that text is on its way; edits made meanwhile are waited for too.
  void whenPreviewCurrent(std::function<void()> then);
  // Recent lists and the window's own preference values, after the app's preferences had their
  // turn (AppModel::windowLoadingPreferences): a save still pending runs first, so no change of
  // the user's is lost.
  void loadStateFromCore();

  // The window's part of a preferences save (its models' values through `preferencesSaving`, its
  // merge choice and daily notes); it puts nothing in once the window has gone.
  std::function<void(wrenfold_core::UserPreferences&)> preferencesPart();
  wrenfold_core::OutsideChangeMerge outsideChangeMerge() const { return outsideChangeMerge_; }
  void setOutsideChangeMerge(wrenfold_core::OutsideChangeMerge merge) { outsideChangeMerge_ = merge; }
  AppearanceModel& appearance() { return services_.app.appearance(); }
  DailyNotesModel& dailyNotes() { return dailyNotes_; }

  // Wiki links followed in the preview.
  void openWikiLink(const std::string& target);
  void createNoteForWikiLink(const std::string& name);
  // Opens a note in this window; a dirty untitled document is first offered to the leave guard.
  // Unless the step is back or forward, the note joins the back/forward list. `done` hears
  // whether the note is now this window's (never, when the user kept the untitled note).
  void navigate(const std::string& path, bool fromHistory = false, CommandDone done = nullptr);
  // Back and forward move through the list only once the note they name has opened.
  void goBack();
  void goForward();
  const NavigationHistory& history() const { return history_; }
  // Asks the user before an untitled document with edits is left, then runs `leave` (or not).
  void setLeaveGuard(std::function<void(std::function<void()> leave)> guard) { leaveGuard_ = std::move(guard); }

  // DocumentCommands.
  void newDocument(CommandDone done = nullptr) override;
  void openPath(const std::string& path, CommandDone done = nullptr) override;
  void openWorkspace(const std::string& folder) override;
  void save(CommandDone done = nullptr) override;
  void saveAs(const std::string& path, CommandDone done = nullptr) override;
  bool hasUnsavedChanges() override;
  // A commit with a description: the failure, if any, and whether the history gained a version
  // (it keeps none for a note unchanged since its last one, so the description is not kept).
  using VersionCommitted = std::function<void(const std::optional<wrenfold_core::WrenError>& error, bool recorded)>;
  // Writes the text on screen as a save does and commits it to the note's history with
  // `description`; the window is saved afterwards as after a save.
  void commitVersion(const std::string& description, VersionCommitted done);
  // Writes the note as one standalone HTML page at `path` (the core replaces a file there whole);
  // a failure raises an alert. `done(true)` once it is written.
  void exportHtml(const std::string& path, CommandDone done = nullptr);
  bool isUntitled() override;
  std::string documentFileName() override;

  // RegisteredWindowModel.
  uint64_t documentSessionId() const override { return session_->id(); }
  void setWindowRaiser(std::function<bool(uint64_t)> raiser) override { windowRaiser_ = std::move(raiser); }

  const std::shared_ptr<wrenfold_core::DocumentSession>& session() const { return session_; }
  OutsideChangeModel& outsideChanges() { return outsideChanges_; }
  const std::shared_ptr<wrenfold_core::WrenCore>& core() const { return services_.core; }
  // Work handed to the document line whose result has not come back yet.
  bool documentWorkPending() const { return documentWorkInFlight_ > 0; }
  // Another note (or a new one) is on its way into the window: keys typed now belong to it.
  bool switchingDocument() const { return switchesInFlight_ > 0; }
  const std::optional<std::string>& documentPath() const { return facts_.path; }
  const std::string& markdownText() const { return *markdownText_; }
  const std::string& windowTitle() const { return windowTitle_; }
  const std::string& previewHtml() const { return previewHtml_; }
  wrenfold_core::DocumentKind documentKind() const { return facts_.kind; }
  int64_t documentGeneration() const { return documentGeneration_; }
  int64_t externalEditGeneration() const { return externalEditGeneration_; }
  bool hasWorkspace() const { return hasWorkspace_; }
  // The workspace's tree could not be read: the window offers to open a folder again.
  void workspaceUnreadable();
  const std::vector<std::string>& recentFiles() const { return recentFiles_; }
  const std::vector<std::string>& recentWorkspaces() const { return recentWorkspaces_; }

  // Every new full text of the window (editor, outside edit, loaded document).
  sigc::signal<void(const std::string&)> textUpdates;
  sigc::signal<void()> changed;                 // title, kind, generations
  // Document events for the window's other models.
  sigc::signal<void()> contentCommitted;        // the core took the text typed (150 ms after the last key)
  sigc::signal<void()> documentLoaded;          // another note (or a new one) is open
  sigc::signal<void()> saved;                   // the note was written and committed
  sigc::signal<void()> switchSettled;           // an open or new has finished, loaded or refused
  sigc::signal<void()> workspaceOpened;         // a folder became the window's workspace
  sigc::signal<void()> previewChanged;          // previewHtml
  // A preferences save is building its record: the window's other models put their part in.
  sigc::signal<void(wrenfold_core::UserPreferences&)> preferencesSaving;
  sigc::signal<void(const std::string& title, const std::string& message)> alert;
  // A file of another kind than Markdown, to be opened with its default application.
  sigc::signal<void(const std::string& path)> openWithDefaultApp;

  static std::string titleFor(const std::optional<std::string>& path, bool dirty);
  // The alert text for a folder the core refused to open as a workspace.
  static std::string folderOpenErrorMessage(const wrenfold_core::WrenError& error, const std::string& folder);

 private:
  explicit EditorViewModel(EditorServices services);

  // What the session said of its document when the last piece of work came back.
  struct DocumentFacts {
    std::optional<std::string> path;
    bool dirty = false;
    wrenfold_core::DocumentKind kind = wrenfold_core::DocumentKind::markdown;
  };
  // What one piece of work on the document line hands back.
  struct Outcome {
    enum class Failed { no, tooLarge, savingFirst, untitled, core };
    Failed failed = Failed::no;
    std::optional<wrenfold_core::WrenError> error = std::nullopt;
    wrenfold_core::DocumentState state{};  // after the work; the text only when a note was loaded
    bool recordedVersion = false;  // a commit with a description made a new version
  };

  // Runs `work()` on the document line, then `apply(*this, outcome)` on the main thread.
  template <class Work, class Apply>
  void onDocumentLine(Work work, Apply apply);
  // Hands the text on screen to the session, runs `write(session, outcome)` on the document line and
  // `finish(*this, outcome)` on the main thread: what is shown when the command runs is what is written.
  template <class Write, class Finish>
  void writeShownText(Write write, Finish finish);
  // A text is never changed once made, so the workers share it instead of copying a long note.
  using SharedText = std::shared_ptr<const std::string>;
  // The window's text when the session does not hold it yet (else none), noted as held from now on.
  SharedText textForSession();
  // A render has ended, applied or stale: the one waiting for it starts.
  void renderEnded();
  // What a preview render is made from.
  struct PreviewSource {
    uint64_t textRevision = 0;
    wrenfold_core::DocumentKind kind{};
    bool operator==(const PreviewSource&) const = default;
  };
  PreviewSource currentPreviewSource() const { return {textRevision_, facts_.kind}; }
  // Runs the waiters once the preview is current, else sees that a render of the current text
  // is on its way.
  void servePreviewWaiters();
  void pushTextToSession();
  // After a key: the session takes the text once typing pauses, and the preview follows.
  void planTextPush();
  void replaceText(std::string text);
  // The text to edit in place: the same one while no worker holds it, else a copy of it.
  std::string& textToEdit();
  void takeFacts(const wrenfold_core::DocumentState& state);
  void takeLoadedDocument(wrenfold_core::DocumentState state);
  // `target`: the file the save wrote to, named in the alert when it failed.
  void finishSave(const Outcome& outcome, const std::string& logPrefix, const std::optional<std::string>& target,
                  const CommandDone& done);
  // The note as shown is on disk and in its history: the preview, the banner and the window's
  // other models follow.
  void announceWritten();
  void followWikiLink(const WikiLinkAction& action);
  void restoreWorkspace();
  void switchToPath(const std::string& path, bool fromHistory, CommandDone done);
  void stepThroughHistory(const std::optional<std::string>& target, void (NavigationHistory::*stepped)());
  void finishSwitch(Outcome outcome, const std::string& path, bool fromHistory, const CommandDone& done);
  void updateWindowTitle();
  void raiseAlert(const std::string& title, const std::string& message);
  // Logs the failure with the error's full form and alerts with `message`, or the error's own
  // sentence when `message` is empty.
  void reportFailure(const std::string& logPrefix, const std::string& title, const wrenfold_core::WrenError& error,
                     const std::string& message = {});
  // An AlreadyOpen whose window was brought forward instead.
  bool raisedWindowHoldingIt(const wrenfold_core::WrenError& error);
  void reloadRecents();

  // OutsideChangeHost.
  const std::shared_ptr<wrenfold_core::DocumentSession>& documentSession() override { return session_; }
  bool documentBusy() override { return documentWorkInFlight_ > 0 || switchesInFlight_ > 0; }
  void flushPendingEdits() override;
  void takeSessionDocument(const wrenfold_core::DocumentState& state) override;
  void refreshDocumentFacts() override;
  wrenfold_core::OutsideChangeMerge mergePreference() override { return outsideChangeMerge_; }
  void saveDocument() override { save(); }
  void showAlert(const std::string& title, const std::string& message) override { raiseAlert(title, message); }

  EditorServices services_;
  std::shared_ptr<wrenfold_core::DocumentSession> session_;
  std::function<bool(uint64_t)> windowRaiser_;
  std::function<void(std::function<void()>)> leaveGuard_;
  sigc::connection recentsConnection_;
  std::vector<std::string> recentFiles_;
  std::vector<std::string> recentWorkspaces_;
  wrenfold_core::OutsideChangeMerge outsideChangeMerge_ = wrenfold_core::OutsideChangeMerge::automatic;
  // Workers are handed it as a SharedText; it is edited in place only while none holds it.
  std::shared_ptr<std::string> markdownText_ = std::make_shared<std::string>();
  // Raised with every change of the text; the session holds the text of `sessionRevision_` once
  // the work handed to the line has run: every change of it goes through this model.
  uint64_t textRevision_ = 0;
  uint64_t sessionRevision_ = 0;
  DocumentFacts facts_;
  SerialQueue documentLine_;
  int documentWorkInFlight_ = 0;
  // Work in flight that carries text or writes the note: until its result says otherwise, the
  // document counts as unsaved (a window closed meanwhile must not drop it unasked).
  int writesInFlight_ = 0;
  int switchesInFlight_ = 0;
  std::string windowTitle_ = "Untitled";
  std::string previewHtml_;
  int64_t documentGeneration_ = 0;
  int64_t externalEditGeneration_ = 0;
  LatestRequest renders_;
  bool renderRunning_ = false;
  bool renderWaiting_ = false;
  std::optional<PreviewSource> renderingSource_;  // of the render running
  std::optional<PreviewSource> shownSource_;      // of previewHtml_
  std::vector<std::function<void()>> previewWaiters_;
  bool hasWorkspace_ = false;
  NavigationHistory history_;
  TimerHandle coreUpdate_;
  TimerHandle render_;
  OutsideChangeModel outsideChanges_{*this, services_.scheduler};
  DailyNotesModel dailyNotes_;
};

}  // namespace wren::app

#include "document/editor_view_model.hpp"

#include <filesystem>

#include "support/atomic_file.hpp"
#include "support/error_text.hpp"
#include "support/logger.hpp"
#include "pages/wiki_link_target.hpp"

namespace wren::app {

namespace core = wrenfold_core;
using namespace std::chrono_literals;

PreviewRenderer coreRenderer(std::shared_ptr<core::WrenCore> wrenCore) {
  return [wrenCore = std::move(wrenCore)](const std::string& text, core::DocumentKind kind) {
    return wrenCore->renderPreviewBody(text, kind);
  };
}

std::shared_ptr<EditorViewModel> EditorViewModel::create(EditorServices services) {
  std::shared_ptr<EditorViewModel> model(new EditorViewModel(std::move(services)));
  model->hasWorkspace_ = model->session_->getWorkspaceRoot().has_value();
  model->reloadFromSession();
  std::weak_ptr<EditorViewModel> weak = model;
  model->recentsConnection_ = model->services_.app.recentsChanged.connect([weak] {
    if (auto self = weak.lock()) self->reloadRecents();
  });
  model->loadStateFromCore();
  return model;
}

EditorViewModel::~EditorViewModel() { recentsConnection_.disconnect(); }

EditorViewModel::EditorViewModel(EditorServices services)
    : services_(std::move(services)), session_(services_.core->newSession()) {}

void EditorViewModel::editorTextDidChange(const std::string& text) {
  if (text != markdownText_) {
    markdownText_ = text;
    textUpdates.emit(text);
  }
  std::weak_ptr<EditorViewModel> weak = weak_from_this();
  coreUpdate_ = services_.scheduler.schedule(150ms, [weak, text] {
    if (auto self = weak.lock()) self->pushTextToSession(text);
  });
  schedulePreviewRender();
}

void EditorViewModel::pushTextToSession(const std::string& text) {
  // A keystroke's text never replaces a newer text the window took from outside meanwhile.
  if (text != markdownText_) return;
  // The session's text is known here: reading it back would copy the whole note once more per key.
  if (sessionText_ == text) return;
  session_->setContent(text);
  sessionText_ = text;
  const auto state = session_->getDocumentState();
  updateWindowTitle(state.filePath, state.isDirty);
  contentCommitted.emit();
}

void EditorViewModel::commitTextToSession() {
  pushTextToSession(markdownText_);
  schedulePreviewRender();
}

void EditorViewModel::applyExternalEdit(const std::string& text) {
  coreUpdate_.cancel();
  markdownText_ = text;
  // Raised before the text is announced, so the window takes it whole instead of judging it
  // as an echo of its own typing.
  ++externalEditGeneration_;
  textUpdates.emit(text);
  changed.emit();
  commitTextToSession();
}

void EditorViewModel::appendToDocument(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return;
  const std::string trimmed = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  std::string separator;
  if (markdownText_.empty() || markdownText_.ends_with("\n\n")) {
    separator = "";
  } else if (markdownText_.ends_with('\n')) {
    separator = "\n";
  } else {
    separator = "\n\n";
  }
  applyExternalEdit(markdownText_ + separator + trimmed);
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
  runLatestOffMain(
      services_.workers, services_.mainQueue, shared_from_this(), renders_,
      [text = markdownText_, kind = documentKind_, render = services_.renderPreview] { return render(text, kind); },
      [](EditorViewModel& self, std::string html) {
        self.previewHtml_ = std::move(html);
        self.previewChanged.emit();
      });
}

void EditorViewModel::flushPendingEdits() {
  coreUpdate_.cancel();
  if (sessionText_ != markdownText_) {
    session_->setContent(markdownText_);
    sessionText_ = markdownText_;
  }
}

void EditorViewModel::reloadFromSession() {
  const auto state = session_->getDocumentState();
  documentKind_ = state.kind;
  markdownText_ = state.content;
  sessionText_ = state.content;
  textUpdates.emit(markdownText_);
  // Rendered off the main thread like every other render: opening or saving a large note must
  // not stall the window.
  renderPreviewNow();
  updateWindowTitle(state.filePath, state.isDirty);
  changed.emit();
}

std::string EditorViewModel::titleFor(const std::optional<std::string>& path, bool dirty) {
  std::string name = path ? path->substr(path->rfind('/') + 1) : "Untitled";
  return dirty ? "\u2022 " + name : name;
}

void EditorViewModel::updateWindowTitle(const std::optional<std::string>& path, bool dirty) {
  std::string title = titleFor(path, dirty);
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

void EditorViewModel::newDocument() {
  coreUpdate_.cancel();
  session_->newFile();
  ++documentGeneration_;
  reloadFromSession();
  loadStateFromCore();
  documentLoaded.emit();
}

bool EditorViewModel::saveBeforeSwitching() {
  flushPendingEdits();
  const auto state = session_->getDocumentState();
  if (!state.filePath || !state.isDirty) return true;
  try {
    session_->saveFile();
    return true;
  } catch (const core::WrenError& error) {
    reportFailure("Failed to save before switching: ", "Save Failed", error);
    return false;
  }
}

void EditorViewModel::openPath(const std::string& path) {
  // The same bound the core keeps for reading a file back from disk.
  constexpr std::uintmax_t kMaxOpenBytes = 52'428'800;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (!error && size > kMaxOpenBytes) {
    raiseAlert("Could Not Open File", "The file is larger than 50 MB.");
    return;
  }
  if (!saveBeforeSwitching()) return;
  try {
    session_->openFile(path);
  } catch (const core::WrenError& error) {
    if (raisedWindowHoldingIt(error)) return;
    reportFailure("Failed to open file: ", "Could Not Open File", error,
                  "\u201C" + fileNameOf(path) + "\u201D: " + errorSentence(error));
    return;
  }
  ++documentGeneration_;
  reloadFromSession();
  loadStateFromCore();
  documentLoaded.emit();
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
  changed.emit();
}

std::string EditorViewModel::folderOpenErrorMessage(const core::WrenError& error, const std::string& folder) {
  std::string name = std::filesystem::path(folder).filename().string();
  if (name.empty()) name = std::filesystem::path(folder).parent_path().filename().string();
  const std::string quoted = "\"" + name + "\"";
  const std::string* message = nullptr;
  if (const auto* io = std::get_if<core::WrenError::IoError>(&error.value())) message = &io->message;
  if (const auto* generic = std::get_if<core::WrenError::Generic>(&error.value())) message = &generic->message;
  if (message && message->starts_with("Workspace path is not a directory")) return quoted + " is not a folder.";
  if (message && !message->empty()) return quoted + " could not be opened as a folder. " + *message;
  return quoted + " could not be opened as a folder.";
}

void EditorViewModel::save() {
  flushPendingEdits();
  const auto state = session_->getDocumentState();
  if (!state.filePath) {
    raiseAlert("Unsaved Document", "Please use 'Save As' to save this document.");
    return;
  }
  try {
    session_->saveFile();
  } catch (const core::WrenError& error) {
    // Outside changes have their own handling in a later step; until then the text stays, dirty.
    reportFailure("Failed to save: ", "Save Failed", error);
    return;
  }
  reloadFromSession();
  saved.emit();
}

void EditorViewModel::saveAs(const std::string& path) {
  flushPendingEdits();
  try {
    session_->saveAs(path);
  } catch (const core::WrenError& error) {
    if (raisedWindowHoldingIt(error)) return;
    reportFailure("Failed to save as: ", "Save Failed", error);
    return;
  }
  reloadFromSession();
  saved.emit();
}

bool EditorViewModel::hasUnsavedChanges() {
  flushPendingEdits();
  return session_->getDocumentState().isDirty;
}

bool EditorViewModel::isUntitled() { return !session_->getDocumentState().filePath; }

std::string EditorViewModel::documentFileName() {
  const auto path = session_->getDocumentState().filePath;
  return path ? path->substr(path->rfind('/') + 1) : "Untitled";
}

void EditorViewModel::reloadRecents() {
  recentFiles_ = services_.core->getRecentFiles();
  recentWorkspaces_ = services_.core->getRecentWorkspaces();
}

void EditorViewModel::loadStateFromCore() {
  if (preferencesSave_.pending()) {
    preferencesSave_.cancel();
    savePreferences();
  }
  reloadRecents();
  services_.app.recentsChanged.emit();
  hasWorkspace_ = session_->getWorkspaceRoot().has_value();
  AppModel& app = services_.app;
  if (!app.preferencesLoaded()) {
    app.setPreferencesLoaded();
    app.loadPreferences();
  }
  outsideChangeMerge_ = services_.core->getPreferences().outsideChangeMerge;
  changed.emit();
}

void EditorViewModel::schedulePreferencesSave() {
  std::weak_ptr<EditorViewModel> weak = weak_from_this();
  preferencesSave_ = services_.scheduler.schedule(500ms, [weak] {
    if (auto self = weak.lock()) self->savePreferences();
  });
}

void EditorViewModel::savePreferences() {
  core::UserPreferences prefs = services_.core->getPreferences();
  // Until the key has a place in the keyring, a save would drop the key the file still holds.
  if (prefs.aiConfig.apiKey && !prefs.aiConfig.apiKey->empty()) {
    Log::editor.error("Error saving preferences: preferences.json holds an API key that has no other place yet");
    return;
  }
  const AppearanceModel& look = services_.app.appearance();
  prefs.selectedTheme = look.theme();
  prefs.editorFontSize = look.fontSize();
  prefs.selectedSyntaxTheme = look.syntaxTheme();
  prefs.aiConfig.apiKey.reset();
  prefs.outsideChangeMerge = outsideChangeMerge_;
  try {
    services_.core->savePreferences(prefs);
  } catch (const core::WrenError& error) {
    Log::editor.error(std::string("Error saving preferences: ") + error.what());
    return;
  }
  services_.app.refreshResolvedTheme();
}

void EditorViewModel::navigate(const std::string& path) {
  if (leaveGuard_ && isUntitled() && hasUnsavedChanges()) {
    std::weak_ptr<EditorViewModel> weak = weak_from_this();
    leaveGuard_([weak, path] {
      if (auto self = weak.lock()) self->openPath(path);
    });
    return;
  }
  openPath(path);
}

void EditorViewModel::openWikiLink(const std::string& target) {
  const auto state = session_->getDocumentState();
  const auto root = session_->getWorkspaceRoot();
  std::vector<std::string> files;
  if (root) files = workspaceFilePaths(session_->getWorkspaceTree());
  const WikiLinkAction action = resolveWikiLinkTarget(target, state.filePath, root, std::move(files));
  switch (action.kind) {
    case WikiLinkAction::Kind::openHere: navigate(action.value); return;
    case WikiLinkAction::Kind::openExternally: openWithDefaultApp.emit(action.value); return;
    case WikiLinkAction::Kind::createNote: createNoteForWikiLink(action.value); return;
    case WikiLinkAction::Kind::refuse: raiseAlert("Link not followed", action.value); return;
    case WikiLinkAction::Kind::none: return;
  }
}

void EditorViewModel::createNoteForWikiLink(const std::string& name) {
  const auto path = session_->getDocumentState().filePath;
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
  const auto first = cleaned.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return;
  cleaned = cleaned.substr(first, cleaned.find_last_not_of(" \t\r\n\v\f") - first + 1);
  // A hidden note would be one the workspace never lists.
  if (cleaned.starts_with('.')) return;
  const std::filesystem::path note = std::filesystem::path(*path).parent_path() / (cleaned + ".md");
  try {
    // An existing note of that name is opened unchanged.
    createFileAtomically(note, "# " + cleaned + "\n\n");
  } catch (const std::exception& error) {
    Log::editor.error(std::string("Failed to create file for wiki-link: ") + error.what());
    return;
  }
  navigate(note.string());
}

}  // namespace wren::app

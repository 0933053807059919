/*
 * Keeps a window's markdown text in step with a core session and derives the title and preview
 * HTML from them. Editor text lands in markdownText_ at once, but is scheduled to reach the
 * session after 150 ms and to start a background render after 200 ms. Because the session can lag
 * behind, saving, opening a path and the unsaved-changes check flush the text into it first.
 * reloadFromSession() goes the other way, replacing the window's text, kind, preview and title
 * with the session's after a new document, an open or a save.
 */
#include "editor_view_model.hpp"

#include <filesystem>

#include "platform/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;
using namespace std::chrono_literals;

PreviewRenderer coreRenderer(std::shared_ptr<core::WrenCore> wrenCore) {
  // The renderer shares ownership of the core, so a render still running on a worker keeps the
  // core alive.
  return [wrenCore = std::move(wrenCore)](const std::string& text, core::DocumentKind kind) {
    return wrenCore->renderPreviewBody(text, kind);
  };
}

// Models have to be owned by a shared_ptr: the scheduled work reaches them through
// weak_from_this(), which is empty without such an owner.
std::shared_ptr<EditorViewModel> EditorViewModel::create(EditorServices services) {
  std::shared_ptr<EditorViewModel> model(new EditorViewModel(std::move(services)));
  model->hasWorkspace_ = model->session_->getWorkspaceRoot().has_value();
  model->reloadFromSession();
  return model;
}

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
  // Text the session already has is not set again, which leaves its state and the title alone.
  if (session_->getDocumentState().content == text) return;
  session_->setContent(text);
  const auto state = session_->getDocumentState();
  updateWindowTitle(state.filePath, state.isDirty);
}

void EditorViewModel::commitTextToSession() {
  pushTextToSession(markdownText_);
  schedulePreviewRender();
}

void EditorViewModel::applyExternalEdit(const std::string& text) {
  // The order counts: the pending keystroke push is cancelled first, and the generation moves
  // before changed is emitted, so listeners find the new text and the new number together. The
  // session gets the text at once, without the typing delay.
  coreUpdate_.cancel();
  markdownText_ = text;
  textUpdates.emit(text);
  ++externalEditGeneration_;
  changed.emit();
  commitTextToSession();
}

void EditorViewModel::appendToDocument(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but whitespace adds nothing, not even a separator.
  if (first == std::string::npos) return;
  const std::string trimmed = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  // The separator makes the addition its own paragraph: "a" gets two line ends, "a\n" gets one,
  // and an empty text or one ending in a blank line gets none.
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
  // Each request takes a new number, and a result is kept only if its number is still the latest:
  // if render 7 finishes after 8 was requested, its HTML is dropped. Text and kind are copied now,
  // so the worker never reads the model's fields.
  const uint64_t generation = ++renderGeneration_;
  if (!services_.renderPreview) return;
  std::weak_ptr<EditorViewModel> weak = weak_from_this();
  render_ = services_.scheduler.schedule(200ms, [weak, generation, text = markdownText_, kind = documentKind_] {
    auto self = weak.lock();
    if (!self) return;
    // The worker gets a copy of the renderer and only a weak model, so a slow render does not keep
    // a closed window's model alive. The main queue is captured by reference and must outlive the
    // work.
    self->services_.workers.submit([weak, generation, text, kind, render = self->services_.renderPreview,
                                    &main = self->services_.mainQueue] {
      std::string html = render(text, kind);
      main.post([weak, generation, html = std::move(html)] {
        auto self = weak.lock();
        if (!self || self->renderGeneration_ != generation) return;
        self->previewHtml_ = html;
        self->previewChanged.emit();
      });
    });
  });
}

void EditorViewModel::flushPendingEdits() {
  coreUpdate_.cancel();
  // Unlike pushTextToSession(), this leaves the title alone and emits nothing.
  if (session_->getDocumentState().content != markdownText_) session_->setContent(markdownText_);
}

void EditorViewModel::reloadFromSession() {
  const auto state = session_->getDocumentState();
  documentKind_ = state.kind;
  markdownText_ = state.content;
  textUpdates.emit(markdownText_);
  if (services_.renderPreview) {
    // Rendered on the calling thread, so the preview already matches the text when changed is
    // emitted below.
    previewHtml_ = services_.renderPreview(markdownText_, documentKind_);
    previewChanged.emit();
  }
  // Makes renders still scheduled or running stale, so HTML of the earlier text cannot replace
  // what was just set.
  ++renderGeneration_;
  updateWindowTitle(state.filePath, state.isDirty);
  changed.emit();
}

std::string EditorViewModel::titleFor(const std::optional<std::string>& path, bool dirty) {
  // "/notes/a.md" gives "a.md". Without a slash, rfind() returns npos, which plus one wraps to 0,
  // so the whole path is the name.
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

void EditorViewModel::newDocument() {
  coreUpdate_.cancel();
  session_->newFile();
  ++documentGeneration_;
  reloadFromSession();
}

// Writes only a document that has a path and unsaved changes. False means that the save failed,
// and openPath() then stays on the current document.
bool EditorViewModel::saveBeforeSwitching() {
  flushPendingEdits();
  const auto state = session_->getDocumentState();
  if (!state.filePath || !state.isDirty) return true;
  try {
    session_->saveFile();
    return true;
  } catch (const core::WrenError& error) {
    Log::editor.error(std::string("Failed to save before switching: ") + error.what());
    raiseAlert("Save Failed", error.what());
    return false;
  }
}

void EditorViewModel::openPath(const std::string& path) {
  // The same bound the core keeps for reading a file back from disk.
  constexpr std::uintmax_t kMaxOpenBytes = 52'428'800;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // The limit is 50 × 1024 × 1024 bytes, and a file of exactly that size passes. When the size
  // cannot be read, the open goes ahead and the core reports any problem.
  if (!error && size > kMaxOpenBytes) {
    raiseAlert("Could Not Open File", "The file is larger than 50 MB.");
    return;
  }
  if (!saveBeforeSwitching()) return;
  try {
    session_->openFile(path);
  } catch (const core::WrenError& error) {
    if (const auto* open = std::get_if<core::WrenError::AlreadyOpen>(&error.value())) {
      // The file belongs to another session: if its window can be raised, that replaces the alert,
      // and this window keeps its document.
      if (windowRaiser_ && windowRaiser_(open->sessionId)) return;
    }
    Log::editor.error(std::string("Failed to open file: ") + error.what());
    raiseAlert("Could Not Open File", error.what());
    return;
  }
  // Moved before the reload, so whoever hears changed sees the new generation along with the new
  // text.
  ++documentGeneration_;
  reloadFromSession();
}

void EditorViewModel::openWorkspace(const std::string& folder) {
  try {
    session_->setWorkspaceRoot(folder);
  } catch (const core::WrenError& error) {
    Log::editor.error(std::string("Failed to set workspace path: ") + error.what());
    raiseAlert("Could Not Open Folder", folderOpenErrorMessage(error, folder));
    return;
  }
  // Folder access is always granted here, so the previous root needs no release.
  hasWorkspace_ = true;
  changed.emit();
}

std::string EditorViewModel::folderOpenErrorMessage(const core::WrenError& error, const std::string& folder) {
  std::string name = std::filesystem::path(folder).filename().string();
  // A trailing slash leaves the file name empty: "/home/notes/" then takes "notes" from the parent
  // path.
  if (name.empty()) name = std::filesystem::path(folder).parent_path().filename().string();
  const std::string quoted = "\"" + name + "\"";
  const std::string* message = nullptr;
  if (const auto* io = std::get_if<core::WrenError::IoError>(&error.value())) message = &io->message;
  if (const auto* generic = std::get_if<core::WrenError::Generic>(&error.value())) message = &generic->message;
  // This relies on the opening words of the core's message; with other wording the general
  // sentence below is used.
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
    Log::editor.error(std::string("Failed to save: ") + error.what());
    raiseAlert("Save Failed", error.what());
    return;
  }
  // The document generation stays, since this is the same document; the reload brings in its path
  // and clean state for the title.
  reloadFromSession();
}

void EditorViewModel::saveAs(const std::string& path) {
  flushPendingEdits();
  try {
    session_->saveAs(path);
  } catch (const core::WrenError& error) {
    if (const auto* open = std::get_if<core::WrenError::AlreadyOpen>(&error.value())) {
      if (windowRaiser_ && windowRaiser_(open->sessionId)) return;
    }
    Log::editor.error(std::string("Failed to save as: ") + error.what());
    raiseAlert("Save Failed", error.what());
    return;
  }
  reloadFromSession();
}

bool EditorViewModel::hasUnsavedChanges() {
  // The session decides what is dirty, so keystrokes still waiting for their timer have to reach
  // it before the question is asked.
  flushPendingEdits();
  return session_->getDocumentState().isDirty;
}

bool EditorViewModel::isUntitled() { return !session_->getDocumentState().filePath; }

std::string EditorViewModel::documentFileName() {
  const auto path = session_->getDocumentState().filePath;
  return path ? path->substr(path->rfind('/') + 1) : "Untitled";
}

}  // namespace wren::app

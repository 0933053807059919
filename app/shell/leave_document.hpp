// The window's decisions before its document is saved, replaced or left (Save, Save As, New,
// Open, closing, quitting, following a link away from an untitled note). Each first takes the
// editor page's current text, so what is on screen when the key is pressed is what is saved, and
// none drops unsaved changes without asking. Free of GTK: the questions go to a DocumentAsker.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/document_commands.hpp"

namespace wren::app {

// The questions a window puts to the user; each answer comes back later, exactly once.
class DocumentAsker {
 public:
  virtual ~DocumentAsker() = default;
  virtual void askUnsaved(const UnsavedPrompt& prompt, std::function<void(UnsavedChoice)> answer) = 0;
  // Nothing: the user cancelled.
  virtual void chooseSavePath(const std::string& suggestedName,
                              std::function<void(std::optional<std::string>)> chosen) = 0;
  virtual void chooseFileToOpen(std::function<void(std::optional<std::string>)> chosen) = 0;
};

// Runs `then` once the editor page's text as it is now has reached the document controller.
using TakeEditorText = std::function<void(std::function<void()> then)>;

class LeaveDocument {
 public:
  LeaveDocument(DocumentCommands& commands, DocumentAsker& asker, TakeEditorText takeEditorText);
  LeaveDocument(const LeaveDocument&) = delete;
  LeaveDocument& operator=(const LeaveDocument&) = delete;

  void save();
  // `afterSaved` runs once the document was written under the chosen name and nothing was typed
  // while it was.
  void saveAs(std::function<void()> afterSaved = nullptr);
  void newDocument();
  void open();
  // Saves or discards as the user answers, then runs `leave`; nothing happens on Cancel.
  void confirmLeaving(std::function<void()> leave);
  // A request to close the window: true when it may close now; otherwise the window is closed
  // through `close` once the user has answered (or never, on Cancel).
  bool mayClose(std::function<void()> close);

 private:
  void withCurrentText(std::function<void()> then);
  void askAboutUnsaved(std::function<void()> leave);

  DocumentCommands& commands_;
  DocumentAsker& asker_;
  TakeEditorText takeEditorText_;
  bool closeConfirmed_ = false;
  // Dropped when the window goes, so an answer arriving after it does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Quitting: each window's unsaved changes are asked about in turn, and no window closes before
// every one has been answered: a Cancel, or a save that does not go through, ends the quit with
// every window still open on its text. `window(i)` is window i's decisions, or null once that
// window has gone (it is passed over); at the end `closeWindow(i)` closes each and `quit` runs.
void askBeforeQuitting(size_t count, std::function<LeaveDocument*(size_t)> window,
                       std::function<void(size_t)> closeWindow, std::function<void()> quit);

}  // namespace wren::app

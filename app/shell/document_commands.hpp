// The seam between a window's actions and the document controller that carries them out: the
// window asks, the controller does the work through the core.
#pragma once

#include <functional>
#include <string>

namespace wren::app {

// Runs on the main thread once a command has finished: whether it did what was asked (a note
// written, opened or begun).
using CommandDone = std::function<void(bool done)>;

class DocumentCommands {
 public:
  virtual ~DocumentCommands() = default;
  // These four finish later: their disk work runs off the main thread, in the order asked.
  virtual void newDocument(CommandDone done = nullptr) = 0;
  virtual void openPath(const std::string& path, CommandDone done = nullptr) = 0;
  // Pending keystrokes reach the core first; a refused save keeps the text and stays dirty.
  virtual void save(CommandDone done = nullptr) = 0;
  virtual void saveAs(const std::string& path, CommandDone done = nullptr) = 0;
  virtual void openWorkspace(const std::string& folder) = 0;
  // Answered at once, without waiting for the work in flight: text the core has not yet taken
  // counts as unsaved.
  virtual bool hasUnsavedChanges() = 0;
  virtual bool isUntitled() = 0;
  virtual std::string documentFileName() = 0;
};

// What a window does with a dirty document before it leaves it (closing, quitting, New).
enum class UnsavedChoice { save, discard, cancel };

struct UnsavedPrompt {
  std::string heading;
  std::string body;
  std::string saveLabel;     // empty: no save button (the New confirmation only discards)
  std::string discardLabel;
  std::string cancelLabel;
};

UnsavedPrompt closePrompt(const std::string& documentFileName);
UnsavedPrompt newFilePrompt();

}  // namespace wren::app

// The seam between a window's actions and the document controller that carries them out: the
// window asks, the controller does the work through the core.
#pragma once

#include <string>

namespace wren::app {

class DocumentCommands {
 public:
  virtual ~DocumentCommands() = default;
  virtual void newDocument() = 0;
  virtual void openPath(const std::string& path) = 0;
  virtual void openWorkspace(const std::string& folder) = 0;
  // Pending keystrokes reach the core first; a refused save keeps the text and stays dirty.
  virtual void save() = 0;
  virtual void saveAs(const std::string& path) = 0;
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

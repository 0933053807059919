/*
 * Builds the wording of the two prompts for leaving a dirty document; the close prompt quotes the
 * file name, the New prompt names no file.
 */
#include "shell/document_commands.hpp"

namespace wren::app {

UnsavedPrompt closePrompt(const std::string& documentFileName) {
  return {"Save Changes?",
          "\u201C" + documentFileName + "\u201D has unsaved changes. Do you want to save them before closing?",
          "Save", "Don't Save", "Cancel"};
}

UnsavedPrompt newFilePrompt() {
  return {"Discard Unsaved Changes?",
          "Are you sure you want to create a new file? All unsaved changes in the current file will be lost.", "",
          "Discard", "Cancel"};
}

}  // namespace wren::app

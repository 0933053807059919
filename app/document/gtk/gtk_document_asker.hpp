// A window's questions about its document as dialogs over that window: the unsaved-changes
// question and the file choosers.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/leave_document.hpp"
#include "platform/gtk_dialogs.hpp"

namespace wren::app {

void askUnsaved(Gtk::Window& parent, const UnsavedPrompt& prompt, std::function<void(UnsavedChoice)> answer);

// A window's questions about its document, as dialogs over that window.
class GtkDocumentAsker : public DocumentAsker {
 public:
  explicit GtkDocumentAsker(Gtk::Window& parent) : parent_(parent) {}
  void askUnsaved(const UnsavedPrompt& prompt, std::function<void(UnsavedChoice)> answer) override {
    wren::app::askUnsaved(parent_, prompt, std::move(answer));
  }
  void chooseSavePath(const std::string& suggestedName,
                      std::function<void(std::optional<std::string>)> chosen) override {
    wren::app::chooseSavePath(parent_, suggestedName, std::move(chosen));
  }
  void chooseFileToOpen(std::function<void(std::optional<std::string>)> chosen) override {
    wren::app::chooseFileToOpen(parent_, std::move(chosen));
  }

 private:
  Gtk::Window& parent_;
};

}  // namespace wren::app

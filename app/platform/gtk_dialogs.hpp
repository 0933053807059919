// Every alert, confirmation and file chooser of the front end, in one place: AdwMessageDialog
// for alerts and confirmations, Gtk::FileChooserNative for files and folders (GTK 4.8 has
// neither GtkFileDialog nor GtkAlertDialog).
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "document/document_commands.hpp"
#include "document/leave_document.hpp"

namespace wren::app {

void showAlert(Gtk::Window& parent, const std::string& title, const std::string& message);
// The alert over `parent`, or with none on its own, keeping the application up until it is
// answered.
void showAlert(Gtk::Application& application, Gtk::Window* parent, const std::string& title,
               const std::string& message);

// A destructive step asked first: `answer(true)` only for `confirmLabel`; Cancel and Escape
// answer false.
void askToConfirm(GtkWindow* parent, const std::string& title, const std::string& message,
                  const std::string& confirmLabel, std::function<void(bool)> answer);

void askUnsaved(Gtk::Window& parent, const UnsavedPrompt& prompt, std::function<void(UnsavedChoice)> answer);

// Each calls back once with the chosen path, or nothing when the user cancels.
void chooseFileToOpen(Gtk::Window& parent, std::function<void(std::optional<std::string>)> chosen);
void chooseSavePath(Gtk::Window& parent, const std::string& suggestedName,
                    std::function<void(std::optional<std::string>)> chosen);
void chooseFolder(Gtk::Window& parent, std::function<void(std::optional<std::string>)> chosen);
// A BibLaTeX file; the parent may be none.
void chooseBibliography(GtkWindow* parent, std::function<void(std::optional<std::string>)> chosen);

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

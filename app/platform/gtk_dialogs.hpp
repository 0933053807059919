// Every alert, confirmation and file chooser of the front end, in one place: AdwMessageDialog
// for alerts and confirmations, Gtk::FileChooserNative for files and folders (GTK 4.8 has
// neither GtkFileDialog nor GtkAlertDialog).
#pragma once

#include <adwaita.h>
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

namespace wren::app {

void showAlert(Gtk::Window& parent, const std::string& title, const std::string& message);
// The alert over `parent`, or with none on its own, keeping the application up until it is
// answered.
void showAlert(Gtk::Application& application, Gtk::Window* parent, const std::string& title,
               const std::string& message);

// An alert over the parent, named as every alert is, with no responses yet and not shown.
AdwMessageDialog* messageDialog(Gtk::Window& parent, const std::string& heading, const std::string& body);

// A destructive step asked first: `answer(true)` only for `confirmLabel`; Cancel and Escape
// answer false.
void askToConfirm(GtkWindow* parent, const std::string& title, const std::string& message,
                  const std::string& confirmLabel, std::function<void(bool)> answer);

// The same, asked by a button: over the button's window, and `confirmed` runs only while the
// button is still there (a settings page rebuilt meanwhile takes its answer with it).
void confirmFrom(Gtk::Widget& button, const std::string& title, const std::string& message,
                 const std::string& confirmLabel, std::function<void()> confirmed);

// Each calls back once with the chosen path, or nothing when the user cancels.
void chooseFileToOpen(Gtk::Window& parent, std::function<void(std::optional<std::string>)> chosen);
void chooseSavePath(Gtk::Window& parent, const std::string& suggestedName,
                    std::function<void(std::optional<std::string>)> chosen);
// A folder, under the chooser's `title` and confirmed by `accept`.
void chooseFolder(Gtk::Window& parent, const std::string& title, const std::string& accept,
                  std::function<void(std::optional<std::string>)> chosen);
// A BibLaTeX file; the parent may be none.
void chooseBibliography(GtkWindow* parent, std::function<void(std::optional<std::string>)> chosen);

}  // namespace wren::app

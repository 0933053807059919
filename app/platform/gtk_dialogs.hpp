// Every alert, confirmation and file chooser of the front end, in one place: AdwMessageDialog
// for alerts and confirmations, Gtk::FileChooserNative for files and folders (GTK 4.8 has
// neither GtkFileDialog nor GtkAlertDialog).
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "document/document_commands.hpp"

namespace wren::app {

void showAlert(Gtk::Window& parent, const std::string& title, const std::string& message);

void askUnsaved(Gtk::Window& parent, const UnsavedPrompt& prompt, std::function<void(UnsavedChoice)> answer);

// Each calls back once with the chosen path, or nothing when the user cancels.
void chooseFileToOpen(Gtk::Window& parent, std::function<void(std::optional<std::string>)> chosen);
void chooseSavePath(Gtk::Window& parent, const std::string& suggestedName,
                    std::function<void(std::optional<std::string>)> chosen);
void chooseFolder(Gtk::Window& parent, std::function<void(std::optional<std::string>)> chosen);

}  // namespace wren::app

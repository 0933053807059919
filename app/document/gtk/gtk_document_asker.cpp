/*
 * Builds the unsaved-changes dialog over a window and turns its response into an UnsavedChoice for
 * the caller's callback. The call returns once the dialog is presented; the answer arrives later
 * from the main loop.
 */
#include "document/gtk/gtk_document_asker.hpp"

#include <adwaita.h>

namespace wren::app {

void askUnsaved(Gtk::Window& parent, const UnsavedPrompt& prompt, std::function<void(UnsavedChoice)> answer) {
  AdwMessageDialog* dialog = messageDialog(parent, prompt.heading, prompt.body);
  adw_message_dialog_add_response(dialog, "cancel", prompt.cancelLabel.c_str());
  adw_message_dialog_add_response(dialog, "discard", prompt.discardLabel.c_str());
  adw_message_dialog_set_response_appearance(dialog, "discard", ADW_RESPONSE_DESTRUCTIVE);
  // With an empty save label there is no save button, and the default response becomes cancel, so
  // Enter never discards.
  if (!prompt.saveLabel.empty()) {
    adw_message_dialog_add_response(dialog, "save", prompt.saveLabel.c_str());
    adw_message_dialog_set_response_appearance(dialog, "save", ADW_RESPONSE_SUGGESTED);
    adw_message_dialog_set_default_response(dialog, "save");
  } else {
    adw_message_dialog_set_default_response(dialog, "cancel");
  }
  adw_message_dialog_set_close_response(dialog, "cancel");
  // The signal connection owns this heap copy: its destroy notify frees it when the handler goes,
  // so the handler must not delete it.
  auto* callback = new std::function<void(UnsavedChoice)>(std::move(answer));
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](AdwMessageDialog*, const char* response, gpointer data) {
        auto& answer = *static_cast<std::function<void(UnsavedChoice)>*>(data);
        const std::string id = response ? response : "cancel";
        answer(id == "save" ? UnsavedChoice::save : id == "discard" ? UnsavedChoice::discard : UnsavedChoice::cancel);
      }),
      callback, [](gpointer data, GClosure*) { delete static_cast<std::function<void(UnsavedChoice)>*>(data); },
      GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace wren::app

// GUI tests: the message dialog or file chooser a window raised.
#pragma once

#include <adwaita.h>

namespace wren::app::testing {

// The message dialog (alert or question) on screen, or null.
inline AdwMessageDialog* openDialog() {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
    g_object_unref(window);
    if (ADW_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(window)) return ADW_MESSAGE_DIALOG(window);
  }
  return nullptr;
}

// Answers the message dialog on screen with `response` ("confirm", "cancel"); false when none is
// shown.
inline bool answerDialog(const char* response) {
  AdwMessageDialog* dialog = openDialog();
  if (!dialog) return false;
  adw_message_dialog_response(dialog, response);
  return true;
}

// The file chooser on screen (the dialog a native chooser falls back to without a portal), or null.
inline GtkWidget* openFileChooser() {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
    g_object_unref(window);
    if (GTK_IS_FILE_CHOOSER(window) && gtk_widget_get_visible(window)) return window;
  }
  return nullptr;
}

}  // namespace wren::app::testing

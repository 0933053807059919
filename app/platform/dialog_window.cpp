#include "platform/dialog_window.hpp"

namespace wren::app {

namespace {

void addCloseKeys(GtkWindow* window, const char* triggers) {
  // Once per window, however often it is attached again (Settings follows the active window).
  if (g_object_get_data(G_OBJECT(window), "wren-close-keys")) return;
  g_object_set_data(G_OBJECT(window), "wren-close-keys", GINT_TO_POINTER(1));
  GtkEventController* keys = gtk_shortcut_controller_new();
  // Every GtkWindow carries "window.close", which goes through its close request like its button.
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_shortcut_trigger_parse_string(triggers), gtk_named_action_new("window.close")));
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
}

}  // namespace

void closeOnEscapeAndCtrlW(GtkWindow* window) { addCloseKeys(window, "Escape|<Control>w"); }

void closeOnCtrlW(GtkWindow* window) { addCloseKeys(window, "<Control>w"); }

void attachDialog(GtkWindow* dialog, GtkWindow* parent, bool ownedElsewhere) {
  if (parent) gtk_window_set_transient_for(dialog, parent);
  gtk_window_set_modal(dialog, TRUE);
  if (!ownedElsewhere) gtk_window_set_destroy_with_parent(dialog, TRUE);
  closeOnEscapeAndCtrlW(dialog);
}

}  // namespace wren::app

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

void keepModalityToItself(GtkWindow* window) {
  GtkWindowGroup* group = gtk_window_group_new();
  gtk_window_group_add_window(group, window);
  g_object_unref(group);
}

void attachDialog(GtkWindow* dialog, GtkWindow* parent, bool ownedElsewhere) {
  if (parent) {
    gtk_window_set_transient_for(dialog, parent);
    // In its window's group, it blocks that window alone.
    gtk_window_group_add_window(gtk_window_get_group(parent), dialog);
  }
  gtk_window_set_modal(dialog, TRUE);
  // Said either way: some windows (Settings' preferences window) go with their parent by default.
  gtk_window_set_destroy_with_parent(dialog, !ownedElsewhere);
  closeOnEscapeAndCtrlW(dialog);
}

}  // namespace wren::app

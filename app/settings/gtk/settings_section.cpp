#include "settings/gtk/settings_section.hpp"

#include <adwaita.h>

namespace wren::app {

// A section that is a column of its own groups stands below the list of a titleless group.
GtkWidget* groupHosting(Gtk::Widget& child) {
  GtkWidget* group = adw_preferences_group_new();
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), GTK_WIDGET(child.gobj()));
  return group;
}

}  // namespace wren::app

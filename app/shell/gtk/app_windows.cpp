/*
 * Builds the About and shortcuts windows as plain GTK widgets and shows both through one helper,
 * which joins the window to the application, attaches it to the window in front and presents it.
 * About is recognised by its widget name, so asking again raises the open one, while each request
 * for shortcuts builds a new window from builder text. The returned pointers carry no reference
 * for the caller.
 */
#include "shell/gtk/app_windows.hpp"

#include <adwaita.h>

#include <vector>

#include "platform/dialog_window.hpp"
#include "shell/about_info.hpp"
#include "shell/gtk/app_icon.hpp"
#include "shell/shortcuts_ui.hpp"
#include "support/logger.hpp"

#ifndef WREN_APP_VERSION
#define WREN_APP_VERSION ""
#endif

namespace wren::app {

namespace {

void showOver(Gtk::Application& application, GtkWidget* window) {
  // Asked before the window joins the application, which would make it the active one itself.
  Gtk::Window* front = application.get_active_window();
  // Joining the application also puts the window in get_windows(), where openWindowNamed looks for
  // it.
  gtk_window_set_application(GTK_WINDOW(window), application.gobj());
  attachDialog(GTK_WINDOW(window), front ? front->gobj() : nullptr);
  gtk_window_present(GTK_WINDOW(window));
}

// The application's window of that name, when one is open.
GtkWidget* openWindowNamed(Gtk::Application& application, const char* name) {
  for (Gtk::Window* window : application.get_windows()) {
    if (window->get_name() == name) return GTK_WIDGET(window->gobj());
  }
  return nullptr;
}

// The year follows the local time zone, so around New Year it can differ from the UTC year.
int currentYear() {
  GDateTime* now = g_date_time_new_now_local();
  const int year = g_date_time_get_year(now);
  g_date_time_unref(now);
  return year;
}

}  // namespace

GtkWidget* showAboutWindow(Gtk::Application& application) {
  // Asked again, the open one comes forward rather than a second one over it.
  if (GtkWidget* open = openWindowNamed(application, kAboutWindowName)) {
    gtk_window_present(GTK_WINDOW(open));
    return open;
  }
  const AboutInfo info = aboutInfo(WREN_APP_VERSION, currentYear());
  // Runs before the window is given its icon name, so the theme can already resolve it.
  installAppIcon();
  GtkWidget* window = adw_about_window_new();
  // openWindowNamed compares this name; without it a second request would open a second window.
  gtk_widget_set_name(window, kAboutWindowName);
  AdwAboutWindow* about = ADW_ABOUT_WINDOW(window);
  adw_about_window_set_application_name(about, info.name.c_str());
  adw_about_window_set_application_icon(about, kAppId);
  adw_about_window_set_version(about, info.version.c_str());
  adw_about_window_set_comments(about, info.description.c_str());
  adw_about_window_set_copyright(about, info.copyright.c_str());
  std::vector<std::string> lines;
  for (const auto& [name, version] : info.acknowledgements) lines.push_back(name + " " + version);
  // These pointers lead into the strings of `lines`, so they are taken in a second loop, once that
  // vector has stopped growing: a reallocation would move the strings and leave earlier pointers
  // dangling.
  std::vector<const char*> people;
  for (const auto& line : lines) people.push_back(line.c_str());
  // The section takes a null-terminated array.
  people.push_back(nullptr);
  adw_about_window_add_acknowledgement_section(about, "Acknowledgements", people.data());
  showOver(application, window);
  return window;
}

GtkWidget* showShortcutsWindow(Gtk::Application& application) {
  // GTK 4.8 fills a shortcuts window only from builder text.
  GtkBuilder* builder = gtk_builder_new_from_string(shortcutsWindowUi().c_str(), -1);
  GtkWidget* window = GTK_WIDGET(gtk_builder_get_object(builder, kShortcutsWindowId));
  // The builder holds a reference of its own; this one keeps the window alive when the builder
  // goes and is dropped once the window is shown.
  g_object_ref(window);
  g_object_unref(builder);
  gtk_widget_set_name(window, "rt.shortcuts");
  showOver(application, window);
  g_object_unref(window);
  return window;
}

}  // namespace wren::app

// GUI tests find widgets the way the views name them for accessibility tests.
#pragma once

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace wren::app::testing {

inline Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
  if (std::string(root.get_name()) == name) return &root;
  for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
    if (Gtk::Widget* found = findNamed(*child, name)) return found;
  return nullptr;
}

// Every visible widget so named under `root`, in tree order.
inline std::vector<Gtk::Widget*> findAllShown(Gtk::Widget& root, const std::string& name) {
  std::vector<Gtk::Widget*> found;
  if (!root.get_visible()) return found;
  if (std::string(root.get_name()) == name) found.push_back(&root);
  for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
    for (Gtk::Widget* inner : findAllShown(*child, name)) found.push_back(inner);
  return found;
}

// Every widget so named under `root` that is laid out on screen, top to bottom: the rows a list
// view has made but not yet placed have no spot a pointer could press, so they are left out.
inline std::vector<Gtk::Widget*> placedTopToBottom(Gtk::Widget& root, const std::string& name) {
  std::vector<std::pair<float, Gtk::Widget*>> placed;
  for (Gtk::Widget* widget : findAllShown(root, name)) {
    if (!widget->get_mapped() || widget->get_width() == 0) continue;
    graphene_point_t origin{0, 0}, inRoot{};
    if (!gtk_widget_compute_point(widget->gobj(), root.gobj(), &origin, &inRoot)) continue;
    placed.emplace_back(inRoot.y, widget);
  }
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Gtk::Widget*> widgets;
  for (const auto& entry : placed) widgets.push_back(entry.second);
  return widgets;
}

// A visible top-level window so named, or null.
inline GtkWindow* shownToplevel(const char* name) {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
    g_object_unref(window);
    if (gtk_widget_get_visible(window) && std::string(gtk_widget_get_name(window)) == name) return GTK_WINDOW(window);
  }
  return nullptr;
}

// The widget so named in `root`'s tree, or null.
inline GtkWidget* namedIn(GtkWindow* root, const std::string& name) {
  Gtk::Widget* found = findNamed(*Glib::wrap(GTK_WIDGET(root)), name);
  return found ? found->gobj() : nullptr;
}

}  // namespace wren::app::testing

// GUI tests find widgets the way the views name them for accessibility tests.
#pragma once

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

}  // namespace wren::app::testing

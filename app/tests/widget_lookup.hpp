// GUI tests find widgets the way the views name them for accessibility tests.
#pragma once

#include <gtkmm/widget.h>

#include <string>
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

}  // namespace wren::app::testing

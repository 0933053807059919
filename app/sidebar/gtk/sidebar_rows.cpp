/*
 * Builds the widgets that the sidebar's lists are made of. The returned widgets are managed, so
 * the container a caller adds them to owns them, and clearBox destroys the rows it removes unless
 * something else holds a reference.
 */
#include "sidebar/gtk/sidebar_rows.hpp"

#include "sidebar/file_icon.hpp"

namespace wren::app {

Gtk::Button& hoverRow(Gtk::Widget& child, std::function<void()> clicked) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->add_css_class("flat");
  button->set_child(child);
  button->set_hexpand(true);
  child.set_halign(Gtk::Align::FILL);
  button->signal_clicked().connect(std::move(clicked));
  return *button;
}

Gtk::Label& dimmedLabel(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->add_css_class(cssClass);
  label->add_css_class("dim-label");
  label->set_xalign(0);
  label->set_ellipsize(Pango::EllipsizeMode::END);
  return *label;
}

// Appends without clearing, so it is meant to run once per box; a second call would add another
// icon and line.
void fillEmptyState(Gtk::Box& box, const char* iconName, const std::string& text) {
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name(iconName);
  icon->set_pixel_size(32);
  icon->add_css_class("dim-label");
  box.append(*icon);
  box.append(dimmedLabel(text));
  box.set_valign(Gtk::Align::CENTER);
  box.set_halign(Gtk::Align::CENTER);
}

Gtk::Box& fileLabel(const std::string& name) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name(fileIconName(fileIconFor(name)));
  icon->add_css_class(fileIconTint(fileIconFor(name)));
  // SearchResultsView::addFiles indents by this 13 plus the row's spacing of 6.
  icon->set_pixel_size(13);
  auto* label = Gtk::make_managed<Gtk::Label>(name);
  label->set_xalign(0);
  label->set_ellipsize(Pango::EllipsizeMode::END);
  row->append(*icon);
  row->append(*label);
  return *row;
}

// Fetches the first child anew each round, as removal changes the list.
void clearBox(Gtk::Box& box) {
  while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
}

}  // namespace wren::app

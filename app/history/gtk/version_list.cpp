/*
 * Backs a list view with a string list that holds positions as text and no version data, so a row
 * looks its version up by number when it is bound.
 */
#include "history/gtk/version_list.hpp"

#include <string>
#include <vector>

namespace wren::app {

void listPositions(const Glib::RefPtr<Gtk::StringList>& items, size_t count) {
  std::vector<Glib::ustring> positions;
  positions.reserve(count);
  for (size_t i = 0; i < count; ++i) positions.push_back(std::to_string(i));
  // A single splice swaps the old positions for the new, so the view sees one change even when the
  // count stays the same.
  items->splice(0, items->get_n_items(), positions);
}

std::optional<unsigned> positionOf(const Glib::RefPtr<Gtk::ListItem>& item) {
  // A list item with nothing bound gives a null cast and so no position. The text must be a
  // number, as listPositions writes it, or stoul throws.
  auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
  if (!text) return std::nullopt;
  return static_cast<unsigned>(std::stoul(text->get_string().raw()));
}

void setUpVersionList(Gtk::ListView& list, Gtk::ScrolledWindow& scroller, const Glib::RefPtr<Gtk::StringList>& items,
                      const Glib::RefPtr<Gtk::SignalListItemFactory>& factory) {
  list.set_model(Gtk::NoSelection::create(items));
  list.set_factory(factory);
  scroller.set_child(list);
  scroller.set_vexpand(true);
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
}

void styleTruncationNote(Gtk::Label& note) {
  note.set_wrap(true);
  note.set_justify(Gtk::Justification::CENTER);
  note.add_css_class("caption");
  note.add_css_class("dim-label");
  note.set_margin_top(12);
  note.set_margin_bottom(12);
  note.set_margin_start(8);
  note.set_margin_end(8);
}

}  // namespace wren::app

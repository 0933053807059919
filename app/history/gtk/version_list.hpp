// What the file and workspace timelines share: a list of version positions whose rows are built
// only as they scroll into view, and the caption under a truncated list.
#pragma once

#include <gtkmm.h>

#include <optional>

namespace wren::app {

// Makes `items` hold the positions 0 … count-1, rebinding every row.
void listPositions(const Glib::RefPtr<Gtk::StringList>& items, size_t count);
// The position the list item shows.
std::optional<unsigned> positionOf(const Glib::RefPtr<Gtk::ListItem>& item);
// A list of `items` in `scroller`, built with `factory`.
void setUpVersionList(Gtk::ListView& list, Gtk::ScrolledWindow& scroller, const Glib::RefPtr<Gtk::StringList>& items,
                      const Glib::RefPtr<Gtk::SignalListItemFactory>& factory);
void styleTruncationNote(Gtk::Label& note);

}  // namespace wren::app

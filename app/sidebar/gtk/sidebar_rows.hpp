// Small builders shared by the sidebar's lists: a flat button row that takes clicks across its
// whole width, dimmed captions and section headers.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

namespace wren::app {

// A flat button whose child spans the row; `clicked` runs on a click or Enter.
Gtk::Button& hoverRow(Gtk::Widget& child, std::function<void()> clicked);
Gtk::Label& dimmedLabel(const std::string& text, const char* cssClass = "caption");
// An icon and a one-line name: the way the sidebar lists a file.
Gtk::Box& fileLabel(const std::string& name);
void clearBox(Gtk::Box& box);
// Fills `box` with the centred placeholder a list shows when it has nothing: a dim icon over a dim line.
void fillEmptyState(Gtk::Box& box, const char* iconName, const std::string& text);

}  // namespace wren::app

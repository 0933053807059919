// The look both timeline scopes share: the marker column of a version row (a dot in the theme's
// accent, joined to the next row's by a line), the empty state, and the theme's colours for the
// panel's header, commit box, unsaved-changes row and row actions.
#pragma once

#include <gtkmm.h>

#include <optional>
#include <string>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class TimelineMarker : public Gtk::Box {
 public:
  TimelineMarker();
  // The last row of a list has no line below its dot.
  void setLast(bool last) { line_.set_visible(!last); }
  const Gtk::Widget& line() const { return line_; }

 private:
  Gtk::Box dot_;
  Gtk::Box line_;
};

// A version row of either scope: the marker beside a column of the title and a row of the time and
// the actions; `index` is the position of the version it shows.
struct VersionRow : Gtk::Box {
  VersionRow();
  // Puts `button` at the end of the actions, styled as a row action.
  void addAction(Gtk::Button& button, const char* name);
  // Names the device that made the version; none, as for this device's own, hides the line.
  void showDevice(const std::optional<std::string>& label);

  TimelineMarker marker;
  Gtk::Box text{Gtk::Orientation::VERTICAL, 4};
  Gtk::Label title;
  Gtk::Label device;
  Gtk::Label time;
  Gtk::Box actions{Gtk::Orientation::HORIZONTAL, 12};
  unsigned index = 0;
};

// Fills `box` with the centred icon, heading and hint shown when a timeline has no versions.
void fillTimelineEmptyState(Gtk::Box& box, const std::string& heading, const std::string& hint);

// The theme's colours for the panel's header, commit box, unsaved-changes row, markers and row
// actions.
std::string timelineCss(const wrenfold_core::ThemeTokens& theme);

}  // namespace wren::app

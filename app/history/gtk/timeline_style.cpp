/*
 * Builds the widgets and the CSS that timeline rows share: a marker column, a row of labels with
 * room for buttons, and the placeholder for an empty list. The constructors attach wren-timeline
 * class names and timelineCss gives colours to the same names, so a class renamed on one side only
 * loses its look without any error. A row gets its fixed layout once, and its texts and marker
 * state are set later through its public members.
 */
#include "history/gtk/timeline_style.hpp"

#include "support/hex_color.hpp"

namespace wren::app {

TimelineMarker::TimelineMarker() : Gtk::Box(Gtk::Orientation::VERTICAL) {
  set_size_request(24, -1);
  set_margin_start(8);
  // The 8 pixel square shows as a round dot because timelineCss gives it a 4 pixel radius, half
  // its side, so change the two together.
  dot_.set_size_request(8, 8);
  dot_.set_halign(Gtk::Align::CENTER);
  dot_.set_margin_top(6);
  dot_.add_css_class("wren-timeline-dot");
  dot_.set_name("rt.history.marker");
  line_.set_size_request(2, -1);
  line_.set_halign(Gtk::Align::CENTER);
  // The line takes the height left under the dot and so stretches with rows of different heights.
  line_.set_vexpand(true);
  line_.add_css_class("wren-timeline-line");
  append(dot_);
  append(line_);
}

VersionRow::VersionRow() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0) {
  title.set_xalign(0);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  device.set_xalign(0);
  device.set_ellipsize(Pango::EllipsizeMode::END);
  device.add_css_class("caption");
  device.add_css_class("dim-label");
  device.set_name("rt.version.device");
  device.set_visible(false);
  time.set_xalign(0);
  time.add_css_class("caption");
  time.add_css_class("dim-label");
  actions.set_margin_top(4);
  actions.append(time);
  text.append(title);
  text.append(device);
  text.append(actions);
  text.set_hexpand(true);
  text.set_valign(Gtk::Align::START);
  text.set_margin_top(8);
  text.set_margin_bottom(8);
  text.set_margin_end(8);
  append(marker);
  append(text);
}

void VersionRow::showDevice(const std::optional<std::string>& label) {
  // Text and visibility are both set on every call, because a list view reuses a row for another
  // version and the earlier device name would otherwise stay.
  device.set_text(label ? "Made on " + *label : "");
  device.set_visible(label.has_value());
}

void VersionRow::addAction(Gtk::Button& button, const char* name) {
  button.add_css_class("flat");
  button.add_css_class("caption");
  button.add_css_class("wren-timeline-action");
  button.set_name(name);
  // Buttons appear after the time in the order they are added.
  actions.append(button);
}

void fillTimelineEmptyState(Gtk::Box& box, const std::string& heading, const std::string& hint) {
  // The three widgets are managed, so the box owns them once they are appended and frees them with
  // itself.
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("document-open-recent-symbolic");
  icon->set_pixel_size(28);
  icon->add_css_class("dim-label");
  icon->set_opacity(0.6);
  auto* title = Gtk::make_managed<Gtk::Label>(heading);
  title->add_css_class("heading");
  auto* text = Gtk::make_managed<Gtk::Label>(hint);
  text->set_wrap(true);
  text->set_justify(Gtk::Justification::CENTER);
  text->add_css_class("caption");
  text->add_css_class("dim-label");
  text->set_margin_start(6);
  text->set_margin_end(6);
  box.set_spacing(8);
  box.append(*icon);
  box.append(*title);
  box.append(*text);
  box.set_valign(Gtk::Align::CENTER);
  box.set_vexpand(true);
}

std::string timelineCss(const wrenfold_core::ThemeTokens& theme) {
  const std::string accent = cssColour(theme.accent);
  // List rows carry no padding of their own, so the lines of consecutive rows meet.
  return (
      ".wren-timeline-header { background-color: " + cssColour(theme.bgSecondary) + "; }\n"
      ".wren-timeline-commit { background-color: " + cssColour(theme.bgTertiary) + "; }\n"
      ".wren-timeline-unsaved { background-color: " + cssColour(theme.bgTertiary) + "; border: 1px solid " +
      cssColour(theme.border) + "; border-radius: 8px; }\n"
      ".wren-timeline-dot { background-color: " + accent + "; border-radius: 4px; }\n"
      ".wren-timeline-line { background-color: " + cssColour(theme.textSecondary, 0.3) + "; }\n"
      ".wren-timeline-action { color: " + accent + "; }\n"
      ".wren-timeline-list > row { padding: 0; }\n");
}

}  // namespace wren::app

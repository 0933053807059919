#include "shell/gtk/panel_divider.hpp"

#include <cmath>

namespace wren::app {

namespace {
// A press that moves less than this is not a drag.
constexpr double kMinimumDragDistance = 10;
constexpr int kDividerWidth = 8;
}  // namespace

PanelDivider::PanelDivider(DividerBounds bounds, std::function<double()> width, std::function<void(double)> resize,
                           std::function<void(double)> store)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL),
      bounds_(bounds),
      width_(std::move(width)),
      resize_(std::move(resize)),
      store_(std::move(store)) {
  set_size_request(kDividerWidth, -1);
  set_name("rt.panel.divider");
  line_.set_hexpand(true);
  line_.set_halign(Gtk::Align::CENTER);
  append(line_);
  // The whole 8-pixel strip takes the pointer, not only the line.
  gtk_widget_set_cursor_from_name(GTK_WIDGET(gobj()), "col-resize");
  drag_->signal_drag_update().connect([this](double offsetX, double) {
    if (!dragStartWidth_) {
      if (std::abs(offsetX) < kMinimumDragDistance) return;
      dragStartWidth_ = width_();
    }
    lastWidth_ = dividerDragWidth(*dragStartWidth_, offsetX, bounds_.min, bounds_.max, bounds_.inverted);
    resize_(*lastWidth_);
  });
  drag_->signal_drag_end().connect([this](double, double) {
    if (lastWidth_) store_(*lastWidth_);
    dragStartWidth_.reset();
    lastWidth_.reset();
  });
  add_controller(drag_);
}

}  // namespace wren::app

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
  drag_->signal_drag_begin().connect([this](double x, double) {
    if (auto start = pointerInWindow(x)) dragStartX_ = *start;
  });
  drag_->signal_drag_update().connect([this](double offsetX, double) {
    double startX = 0, startY = 0;
    drag_->get_start_point(startX, startY);
    const auto now = pointerInWindow(startX + offsetX);
    if (!now) return;
    // The pointer's own travel, not its place on a divider that moves with the panel's edge.
    const double translation = *now - dragStartX_;
    if (!dragStartWidth_) {
      if (std::abs(translation) < kMinimumDragDistance) return;
      dragStartWidth_ = width_();
    }
    lastWidth_ = dividerDragWidth(*dragStartWidth_, translation, bounds_.min, bounds_.max, bounds_.inverted);
    resize_(*lastWidth_);
  });
  drag_->signal_drag_end().connect([this](double, double) {
    if (lastWidth_) store_(*lastWidth_);
    dragStartWidth_.reset();
    lastWidth_.reset();
  });
  add_controller(drag_);
}

std::optional<double> PanelDivider::pointerInWindow(double xInDivider) {
  GtkWidget* root = GTK_WIDGET(gtk_widget_get_root(GTK_WIDGET(gobj())));
  if (!root) return std::nullopt;
  graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(xInDivider), 0.f), out;
  if (!gtk_widget_compute_point(GTK_WIDGET(gobj()), root, &in, &out)) return std::nullopt;
  return out.x;
}

}  // namespace wren::app

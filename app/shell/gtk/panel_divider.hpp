// The thin bar between a side panel and the editor area: dragging it resizes the panel within
// its bounds, counting from the width at the drag's start; the width is stored when the drag ends.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>

#include "shell/window_layout.hpp"

namespace wren::app {

class PanelDivider : public Gtk::Box {
 public:
  // `width` reads the panel's width; `resize` sets it while dragging; `store` keeps the final one.
  PanelDivider(DividerBounds bounds, std::function<double()> width, std::function<void(double)> resize,
               std::function<void(double)> store);

 private:
  DividerBounds bounds_;
  std::function<double()> width_;
  std::function<void(double)> resize_, store_;
  // Where the pointer is in the window: the divider moves while it is dragged.
  std::optional<double> pointerInWindow(double xInDivider);

  std::optional<double> dragStartWidth_;
  double dragStartX_ = 0;  // in the window
  std::optional<double> lastWidth_;
  Glib::RefPtr<Gtk::GestureDrag> drag_ = Gtk::GestureDrag::create();
  Gtk::Separator line_{Gtk::Orientation::VERTICAL};
};

}  // namespace wren::app

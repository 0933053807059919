// Three dots bobbing one after the other while a streamed answer is still being written. It
// starts still, starts moving when it comes on screen, and starts afresh each time it is shown.
#pragma once

#include <gtkmm.h>

#include <array>

namespace wren::app {

class TypingIndicatorView : public Gtk::DrawingArea {
 public:
  TypingIndicatorView();
  ~TypingIndicatorView() override;

  bool isAnimating() const { return isAnimating_; }
  // Each dot's vertical offset in points at the last frame drawn.
  const std::array<double, 3>& dotOffsets() const { return offsets_; }

 private:
  void draw(const Cairo::RefPtr<Cairo::Context>& cairo, int width, int height);
  void onMap();
  void onUnmap();
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

  bool isAnimating_ = false;
  gint64 shownAt_ = -1;  // frame time of the first frame since it came on screen
  guint tick_ = 0;
  std::array<double, 3> offsets_{};
};

}  // namespace wren::app

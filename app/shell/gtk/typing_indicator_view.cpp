/*
 * Draws a row of dots whose offsets follow the frame clock while the widget is mapped. Mapping
 * adds a tick callback, each tick stores new offsets and queues a redraw, and drawing only reads
 * them. Unmapping removes the callback and puts the dots back at rest.
 */
#include "shell/gtk/typing_indicator_view.hpp"

#include "shell/typing_indicator_motion.hpp"

namespace wren::app {

namespace {

constexpr int kTypingDotSize = 6;
constexpr int kTypingDotSpacing = 4;
constexpr int kTypingPaddingX = 12;
constexpr int kTypingPaddingY = 8;

}  // namespace

TypingIndicatorView::TypingIndicatorView() {
  offsets_.fill(kTypingDotRest);
  // With three dots: 24 of padding, 18 of dots and 8 of gaps make 50 wide, and 16 + 6 makes 22
  // high.
  set_content_width(2 * kTypingPaddingX + kTypingDots * kTypingDotSize + (kTypingDots - 1) * kTypingDotSpacing);
  set_content_height(2 * kTypingPaddingY + kTypingDotSize);
  // Its own size, wherever it is put.
  set_halign(Gtk::Align::START);
  set_valign(Gtk::Align::CENTER);
  set_draw_func(sigc::mem_fun(*this, &TypingIndicatorView::draw));
  signal_map().connect(sigc::mem_fun(*this, &TypingIndicatorView::onMap));
  signal_unmap().connect(sigc::mem_fun(*this, &TypingIndicatorView::onUnmap));
  Glib::Value<Glib::ustring> label;
  label.init(Glib::Value<Glib::ustring>::value_type());
  label.set("Writing\u2026");
  update_property(Gtk::Accessible::Property::LABEL, label);
}

TypingIndicatorView::~TypingIndicatorView() {
  // A zero id means no callback is registered, as before the first map and after an unmap.
  if (tick_) remove_tick_callback(tick_);
}

void TypingIndicatorView::onMap() {
  isAnimating_ = true;
  // Negative marks that no frame has come yet: the first tick puts its own time here, so the
  // motion starts at zero seconds.
  shownAt_ = -1;
  tick_ = add_tick_callback(sigc::mem_fun(*this, &TypingIndicatorView::onTick));
}

// Off screen it is still again, so the next showing starts from the beginning.
void TypingIndicatorView::onUnmap() {
  if (tick_) remove_tick_callback(tick_);
  tick_ = 0;
  isAnimating_ = false;
  offsets_.fill(kTypingDotRest);
}

bool TypingIndicatorView::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (shownAt_ < 0) shownAt_ = now;
  // Frame times are in microseconds.
  const double seconds = static_cast<double>(now - shownAt_) / G_USEC_PER_SEC;
  for (int dot = 0; dot < kTypingDots; ++dot) offsets_[dot] = typingDotOffset(dot, seconds);
  queue_draw();
  return G_SOURCE_CONTINUE;
}

void TypingIndicatorView::draw(const Cairo::RefPtr<Cairo::Context>& cairo, int, int height) {
  const Gdk::RGBA colour = get_style_context()->get_color();
  cairo->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha() * 0.5);
  const double radius = kTypingDotSize / 2.0;
  for (int dot = 0; dot < kTypingDots; ++dot) {
    // The centres fall at 15, 25, 35 and so on: padding, then a 10-pixel step, plus the radius.
    const double x = kTypingPaddingX + dot * (kTypingDotSize + kTypingDotSpacing) + radius;
    cairo->arc(x, height / 2.0 + offsets_[dot], radius, 0, 2 * G_PI);
    cairo->fill();
  }
}

}  // namespace wren::app

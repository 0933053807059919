/*
 * Schedules a dismissal for each newly shown text; a firing whose text is no longer shown does
 * nothing.
 */
#include "sync/success_banner_timer.hpp"

namespace wren::app {

void SuccessBannerTimer::show(const std::optional<std::string>& text) {
  if (text == shown_) return;
  shown_ = text;
  if (!text) {
    timer_.cancel();
    return;
  }
  timer_ = scheduler_.schedule(kShownFor, [this, startedFor = *text] {
    if (shown_ == startedFor) dismiss_();
  });
}

}  // namespace wren::app

// A success banner clears itself 4 seconds after it first shows a text, unless the text changed
// meanwhile. Showing the same text again keeps the running 4 seconds; hiding the banner (no
// text) stops them, so a text cleared and set again gets its 4 seconds anew.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "support/scheduler.hpp"

namespace wren::app {

class SuccessBannerTimer {
 public:
  static constexpr Millis kShownFor{4000};

  // `dismiss` runs on the main thread when the time is up for the text still shown.
  SuccessBannerTimer(Scheduler& scheduler, std::function<void()> dismiss)
      : scheduler_(scheduler), dismiss_(std::move(dismiss)) {}

  // What the banner shows now: its success text, or none when it shows no success.
  void show(const std::optional<std::string>& text);

 private:
  Scheduler& scheduler_;
  std::function<void()> dismiss_;
  std::optional<std::string> shown_;
  TimerHandle timer_;
};

}  // namespace wren::app

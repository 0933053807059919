// What the diff view's host sends to the diff page: only a side whose text changed (the other
// passed as absent, so its scroll and selection survive), the theme and the font size each when
// they changed. Before the page says "ready" only the newest wanted state is kept. Free of GTK.
#pragma once

#include <jsc/jsc.h>

#include <functional>
#include <optional>
#include <string>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct DiffInputs {
  std::string oldText;
  std::string newText;
  wrenfold_core::ThemeTokens tokens;
  double fontSize = 14;
};

class DiffPageSync {
 public:
  // `built`: what the page is built with, so the last-sent state describes what it shows.
  // `evaluate` runs a script in the page; `logError` gets the page's own error lines.
  DiffPageSync(const DiffInputs& built, std::function<void(const std::string& script)> evaluate,
               std::function<void(const std::string& line)> logError);

  void update(const DiffInputs& wanted);
  // A body posted to "monacoDiffEditor".
  void receive(JSCValue* body);

  bool isReady() const { return ready_; }
  bool hasPending() const { return pending_.has_value(); }

 private:
  void send(const DiffInputs& wanted);

  std::function<void(const std::string&)> evaluate_;
  std::function<void(const std::string&)> logError_;
  std::string lastOld_;
  std::string lastNew_;
  std::optional<wrenfold_core::ThemeTokens> lastTokens_;
  double lastFontSize_;
  bool ready_ = false;
  std::optional<DiffInputs> pending_;
};

}  // namespace wren::app

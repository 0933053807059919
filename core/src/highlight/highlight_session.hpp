// One Markdown text highlighted incrementally, safe to call from any thread: the engine session
// and the theme it was styled with sit behind one lock and are always replaced together.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hex_colour.hpp"
#include "highlight/records.hpp"
#include "hueloom/interior.hpp"
#include "hueloom/session.hpp"
#include "locks.hpp"
#include "theme.hpp"

namespace wren::highlight {

// The engine's style sheet for a theme: the default foreground and the 32 scope rules.
hueloom::HighlightTheme highlight_theme_from_tokens(const theme::ThemeTokens& tokens);

// "#rrggbbaa", lower case.
std::string fg_hex(const hueloom::Rgba& colour);

// Compiles every grammar's patterns once per process; harmless to repeat or run concurrently.
void warm_up_highlighting();

// The fenced-code highlighter every session installs.
std::shared_ptr<hueloom::interior::FenceHighlighter> fence_highlighter();

class HighlightSession {
 public:
  static std::shared_ptr<HighlightSession> new_(const theme::ThemeTokens& theme);

  HlUpdate set_text(std::string_view text);
  // Replaces the UTF-16 range [start, start + len) of the text.
  HlUpdate apply_edit(uint64_t start_utf16, uint64_t len_utf16, std::string replacement);
  HlUpdate continue_highlight(uint32_t max_lines);
  // Style ids change: callers fetch style_table again.
  HlUpdate set_theme(const theme::ThemeTokens& theme);
  uint32_t line_count();
  std::vector<HlStyle> style_table();
  void set_line_budget(uint32_t lines);
  std::vector<HlLine> spans_for_lines(uint32_t first, uint32_t count);
  // Meant for a converged session; file work runs after the lock is released.
  void save_highlight_cache(const std::string& folder);

  explicit HighlightSession(const theme::ThemeTokens& theme);

 private:
  struct State {
    hueloom::Session engine;
    theme::ThemeTokens theme;
  };
  PoisoningLock<State> state_;
};

}  // namespace wren::highlight

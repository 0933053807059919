// Every delimiter is ASCII and UTF-8 never puts an ASCII byte inside a multi-byte character, so
// the scan steps over bytes; a formula is copied as the bytes between its delimiters.
#include "math_preprocess.hpp"

#include <vector>

#include "unicode.hpp"

namespace wren::math_preprocess {
namespace {

std::size_t run_length(std::string_view text, std::size_t pos, char c) {
  std::size_t end = pos;
  while (end < text.size() && text[end] == c) ++end;
  return end - pos;
}

bool emit_math(std::string& out, std::string_view formula, bool display) {
  const auto trimmed = unicode::trim(formula);
  if (trimmed.empty()) return false;
  out += display ? "<div class=\"math-block\">" : "<span class=\"math-inline\">";
  out += trimmed;
  out += display ? "</div>" : "</span>";
  return true;
}

// The scan states (position, inside backticks) from which a search for a closer found none. A
// later search that reaches one of them ends the same way, so no state is walked twice and an
// opener repeated all over the text costs no rescans.
class DeadEnds {
 public:
  bool reached(std::size_t i, bool ticks) {
    const auto& known = ticks ? dead_in_ticks_ : dead_;
    if (i < known.size() && known[i]) return true;
    trail_.push_back(2 * i + (ticks ? 1 : 0));
    return false;
  }
  std::optional<std::size_t> found(std::size_t at) {
    trail_.clear();
    return at;
  }
  std::optional<std::size_t> none() {
    for (const std::size_t state : trail_) {
      auto& known = (state & 1) != 0 ? dead_in_ticks_ : dead_;
      if (known.size() <= state / 2) known.resize(state / 2 + 1 + known.size(), false);
      known[state / 2] = true;
    }
    trail_.clear();
    return std::nullopt;
  }

 private:
  std::vector<bool> dead_, dead_in_ticks_;
  std::vector<std::size_t> trail_;
};

// The closing delimiter at or after `start`, as `find_closing` finds it.
std::optional<std::size_t> find_closing_once(std::string_view text, std::size_t start, std::string_view delimiter,
                                             DeadEnds& dead) {
  bool in_ticks = false;
  std::size_t i = start;
  while (i < text.size()) {
    if (dead.reached(i, in_ticks)) return dead.none();
    if (!in_ticks && text.substr(i, delimiter.size()) == delimiter) return dead.found(i);
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      i += 2;
    } else {
      if (c == '`') in_ticks = !in_ticks;
      ++i;
    }
  }
  return dead.none();
}

// The closing dollar of an inline formula opened at `open`, on the same line.
std::optional<std::size_t> find_inline_close(std::string_view text, std::size_t open, DeadEnds& dead) {
  bool in_ticks = false;
  std::size_t i = open + 1;
  while (i < text.size()) {
    if (dead.reached(i, in_ticks)) return dead.none();
    const char c = text[i];
    if (c == '\n') return dead.none();
    if (!in_ticks && c == '$') {
      if (i + 1 < text.size() && text[i + 1] == '$') {
        i += 2;
        continue;
      }
      return dead.found(i);
    }
    if (c == '\\' && i + 1 < text.size()) {
      i += 2;
      continue;
    }
    if (c == '`') in_ticks = !in_ticks;
    ++i;
  }
  return dead.none();
}

}  // namespace

std::optional<std::size_t> find_closing(std::string_view text, std::size_t start, std::string_view delimiter) {
  DeadEnds dead;
  return find_closing_once(text, start, delimiter, dead);
}

std::string preprocess_math(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  char fence_char = 0;
  std::size_t fence_len = 0;
  bool in_span = false;
  std::size_t span_len = 0;

  // An opener with no closer anywhere after it would rescan the rest of the text; the last
  // occurrence of each closer rules most of those searches out at once.
  const std::size_t last_dollars = text.rfind("$$");
  const std::size_t last_bracket = text.rfind("\\]");
  const std::size_t last_paren = text.rfind("\\)");
  DeadEnds dead_dollars, dead_brackets, dead_parens, dead_inline;
  auto closer_after = [&](std::size_t last, std::size_t from, std::string_view delimiter,
                          DeadEnds& dead) -> std::optional<std::size_t> {
    return last != std::string_view::npos && last >= from ? find_closing_once(text, from, delimiter, dead)
                                                          : std::nullopt;
  };

  std::size_t i = 0;
  while (i < text.size()) {
    // Fence lines are only recognised at the start of a line.
    if ((i == 0 || text[i - 1] == '\n') && !in_span) {
      std::size_t p = i;
      while (p < text.size() && p - i < 3 && text[p] == ' ') ++p;
      if (p < text.size() && (text[p] == '`' || text[p] == '~')) {
        const std::size_t n = run_length(text, p, text[p]);
        if (n >= 3) {
          if (fence_char == 0) {
            fence_char = text[p];
            fence_len = n;
          } else if (text[p] == fence_char && n >= fence_len) {
            fence_char = 0;
          }
          out.append(text.substr(i, p + n - i));
          i = p + n;
          continue;
        }
      }
    }
    const char c = text[i];
    if (fence_char != 0) {
      out += c;
      ++i;
      continue;
    }
    if (c == '`') {
      if (i > 0 && text[i - 1] == '\\') {
        out += c;
        ++i;
        continue;
      }
      const std::size_t n = run_length(text, i, '`');
      out.append(n, '`');
      if (!in_span) {
        in_span = true;
        span_len = n;
      } else if (n == span_len) {
        in_span = false;
      }
      i += n;
      continue;
    }
    if (in_span) {
      out += c;
      ++i;
      continue;
    }
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '\\' && (next == '$' || next == '\\')) {
      out += c;
      out += next;
      i += 2;
      continue;
    }
    if (c == '$' && next == '$') {
      if (auto close = closer_after(last_dollars, i + 2, "$$", dead_dollars)) {
        if (emit_math(out, text.substr(i + 2, *close - i - 2), true)) {
          i = *close + 2;
          continue;
        }
      }
    } else if (c == '\\' && (next == '[' || next == '(')) {
      const bool display = next == '[';
      if (auto close = display ? closer_after(last_bracket, i + 2, "\\]", dead_brackets)
                                        : closer_after(last_paren, i + 2, "\\)", dead_parens)) {
        if (emit_math(out, text.substr(i + 2, *close - i - 2), display)) {
          i = *close + 2;
          continue;
        }
      }
      out += c;
      ++i;
      continue;
    }
    if (c == '$') {
      if (auto close = find_inline_close(text, i, dead_inline)) {
        if (emit_math(out, text.substr(i + 1, *close - i - 1), false)) {
          i = *close + 1;
          continue;
        }
      }
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace wren::math_preprocess

// Every delimiter is ASCII and UTF-8 never puts an ASCII byte inside a multi-byte character, so
// the scan steps over bytes; a formula is copied as the bytes between its delimiters.
#include "math_preprocess.hpp"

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

// The closing dollar of an inline formula opened at `open`, on the same line.
std::optional<std::size_t> find_inline_close(std::string_view text, std::size_t open) {
  bool in_ticks = false;
  std::size_t i = open + 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') return std::nullopt;
    if (!in_ticks && c == '$') {
      if (i + 1 < text.size() && text[i + 1] == '$') {
        i += 2;
        continue;
      }
      return i;
    }
    if (c == '\\' && i + 1 < text.size()) {
      i += 2;
      continue;
    }
    if (c == '`') in_ticks = !in_ticks;
    ++i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> find_closing(std::string_view text, std::size_t start, std::string_view delimiter) {
  bool in_ticks = false;
  std::size_t i = start;
  while (i < text.size()) {
    if (!in_ticks && text.substr(i, delimiter.size()) == delimiter) return i;
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      i += 2;
    } else {
      if (c == '`') in_ticks = !in_ticks;
      ++i;
    }
  }
  return std::nullopt;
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
  auto closer_after = [&](std::size_t last, std::size_t from,
                          std::string_view delimiter) -> std::optional<std::size_t> {
    return last != std::string_view::npos && last >= from ? find_closing(text, from, delimiter) : std::nullopt;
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
      if (auto close = closer_after(last_dollars, i + 2, "$$")) {
        if (emit_math(out, text.substr(i + 2, *close - i - 2), true)) {
          i = *close + 2;
          continue;
        }
      }
    } else if (c == '\\' && (next == '[' || next == '(')) {
      const bool display = next == '[';
      if (auto close = display ? closer_after(last_bracket, i + 2, "\\]") : closer_after(last_paren, i + 2, "\\)")) {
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
      if (auto close = find_inline_close(text, i)) {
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

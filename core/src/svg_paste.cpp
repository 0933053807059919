// Only the shape of an SVG file is recognised here; the render validates the drawing.
#include "svg_paste.hpp"

#include <algorithm>

#include "path_util.hpp"

namespace wren::svg_paste {
namespace {

bool is_paste_space(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

std::string_view skip_space(std::string_view s) {
  std::size_t p = 0;
  while (p < s.size() && is_paste_space(s[p])) ++p;
  return s.substr(p);
}

std::string_view trim_space(std::string_view s) {
  s = skip_space(s);
  std::size_t end = s.size();
  while (end > 0 && is_paste_space(s[end - 1])) --end;
  return s.substr(0, end);
}

// One backtick more than the longest run opening any line of the drawing (three at least), so
// no line of it can close the fence early; CR ends a line too, as Markdown reads it.
std::string fence_for(std::string_view drawing) {
  std::size_t longest = 2;
  std::size_t at = 0;
  while (at <= drawing.size()) {
    std::size_t p = at;
    while (p < drawing.size() && p - at < 3 && drawing[p] == ' ') ++p;
    std::size_t run = 0;
    while (p + run < drawing.size() && drawing[p + run] == '`') ++run;
    longest = std::max(longest, run);
    const std::size_t end = drawing.find_first_of("\r\n", at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return std::string(longest + 1, '`');
}

}  // namespace

std::optional<std::string> svg_paste_block(std::string_view text, bool at_line_start) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::string_view t = trim_space(text);
  const std::string lower_text = path_util::ascii_lower(t);
  std::string_view rest = lower_text;

  if (rest.size() > 4 && rest.starts_with("<?xml")) {
    const std::size_t end = rest.find("?>");
    if (end == std::string_view::npos) return std::nullopt;
    rest = skip_space(rest.substr(end + 2));
    if (rest.size() < 4) return std::nullopt;
  } else if (rest.size() < 4) {
    return std::nullopt;
  }
  while (rest.starts_with("<!--")) {
    const std::size_t end = rest.find("-->", 4);
    if (end == std::string_view::npos) return std::nullopt;
    rest = skip_space(rest.substr(end + 3));
    if (rest.size() <= 3) return std::nullopt;
  }
  if (!rest.starts_with("<svg") || rest.size() < 5) return std::nullopt;
  const char after = rest[4];
  if (!is_paste_space(after) && after != '>') return std::nullopt;
  if (lower_text.size() <= 5 || !std::string_view(lower_text).ends_with("</svg>")) return std::nullopt;

  const std::string fence = fence_for(t);
  std::string out = at_line_start ? "" : "\n";
  out += fence + "svg\n";
  out += t;
  out += "\n" + fence + "\n";
  return out;
}

}  // namespace wren::svg_paste

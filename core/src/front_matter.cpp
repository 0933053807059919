/*
 * Separates a note's leading block of keys and values from its body by scanning line by line for
 * the closing marker, and breaks bracketed list values into items. Entries gathered on the way
 * count only once the closing line is found; if the text ends first, they are dropped and the
 * whole text is the body.
 */
#include "front_matter.hpp"

#include "unicode.hpp"

namespace wren::front_matter {
namespace {

std::string_view strip_all(std::string_view text, char quote) {
  while (!text.empty() && text.front() == quote) text.remove_prefix(1);
  while (!text.empty() && text.back() == quote) text.remove_suffix(1);
  return text;
}

// Double quotes go first, then single ones, so "'a'" becomes a, while '"a"' keeps its double
// quotes.
std::string_view strip_quotes(std::string_view text) {
  return strip_all(strip_all(text, '"'), '\'');
}

}  // namespace

SplitFrontMatter split_front_matter(std::string_view text) {
  size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos ||
      unicode::trim_end(text.substr(0, line_end)) != "---") {
    return {std::nullopt, text};
  }
  std::map<std::string, std::string> entries;
  size_t start = line_end + 1;
  while (start <= text.size()) {
    line_end = text.find('\n', start);
    const bool last = line_end == std::string_view::npos;
    const size_t next = last ? text.size() : line_end + 1;
    std::string_view line = unicode::trim_end(text.substr(start, next - start));
    if (line == "---") return {std::move(entries), text.substr(next)};
    size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string_view key = unicode::trim(line.substr(0, colon));
      std::string_view value = strip_quotes(unicode::trim(line.substr(colon + 1)));
      // A repeated key keeps its last non-empty value; a later line with nothing after the colon
      // leaves the earlier one in place.
      if (!key.empty() && !value.empty()) entries[std::string(key)] = std::string(value);
    }
    if (last) break;
    start = next;
  }
  return {std::nullopt, text};
}

std::vector<std::string> split_list_value(std::string_view value) {
  value = unicode::trim(value);
  while (!value.empty() && value.front() == '[') value.remove_prefix(1);
  while (!value.empty() && value.back() == ']') value.remove_suffix(1);
  std::vector<std::string> items;
  size_t start = 0;
  while (true) {
    size_t comma = value.find(',', start);
    std::string_view piece = value.substr(start, comma == std::string_view::npos ? value.npos : comma - start);
    piece = strip_quotes(unicode::trim(piece));
    // Blank pieces are skipped, so "[]" gives an empty list and "a,,b" gives a and b.
    if (!piece.empty()) items.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

}  // namespace wren::front_matter

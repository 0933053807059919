#include "citations/parse.hpp"

#include "graph.hpp"
#include "unicode.hpp"

namespace wren::citations::parse {
namespace {

bool is_key_char(char32_t c) {
  return unicode::is_word_char(c) || c == '-' || c == '.' || c == '/' || c == ':';
}

std::optional<CitationItem> parse_item(std::string_view text) {
  text = unicode::trim(text);
  CitationItem item;
  if (!text.empty() && text.front() == '-') {
    item.suppress_author = true;
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() != '@') return std::nullopt;
  text.remove_prefix(1);
  size_t key_end = 0;
  for (size_t i = 0; i < text.size();) {
    if (!is_key_char(unicode::decode(text, i))) break;
    key_end = i;
  }
  if (key_end == 0) return std::nullopt;
  item.key = std::string(text.substr(0, key_end));
  const std::string_view rest = unicode::trim(text.substr(key_end));
  if (rest.empty()) return item;
  if (rest.front() != ',') return std::nullopt;
  const std::string_view locator = unicode::trim(rest.substr(1));
  if (locator.empty()) return std::nullopt;
  item.locator = std::string(locator);
  return item;
}

std::optional<std::vector<CitationItem>> parse_items(std::string_view inner) {
  std::vector<CitationItem> items;
  size_t from = 0;
  while (true) {
    const size_t semicolon = inner.find(';', from);
    auto item = parse_item(inner.substr(from, semicolon == std::string_view::npos
                                                  ? std::string_view::npos
                                                  : semicolon - from));
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
    if (semicolon == std::string_view::npos) return items;
    from = semicolon + 1;
  }
}

}  // namespace

std::vector<CitationRef> parse_citations(std::string_view text) {
  const auto code = graph::inline_code_ranges(text);
  std::vector<CitationRef> refs;
  // Brackets are visited left to right, so the first "]" after one serves every bracket up to it.
  size_t close = 0;
  size_t i = 0;
  while ((i = text.find('[', i)) != std::string_view::npos) {
    const size_t open = i;
    ++i;  // a rejected bracket is skipped by one character only
    if (graph::in_code_range(code, open) || (open > 0 && text[open - 1] == '\\')) continue;
    if (close != std::string_view::npos && close <= open) close = text.find(']', open + 1);
    if (close == std::string_view::npos) break;
    // Every item starts with "@" or "-@"; checking that first keeps a run of brackets from
    // trimming and splitting the same long inner text again and again.
    const std::string_view lead = unicode::trim_start(text.substr(open + 1, close - open - 1));
    if (lead.empty() || (lead.front() != '@' && lead.front() != '-')) continue;
    const std::string_view inner = unicode::trim_end(lead);
    if (inner.empty()) continue;
    auto items = parse_items(inner);
    if (!items) continue;
    const size_t end = close + 1;
    if (end < text.size() && (text[end] == '(' || text[end] == '[')) {
      i = end;  // a link or reference: skip up to its "]"
      continue;
    }
    refs.push_back({std::move(*items), open, end});
    i = end;
  }
  return refs;
}

}  // namespace wren::citations::parse

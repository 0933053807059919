#include "citations/parse.hpp"

#include <algorithm>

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

size_t skip_white_space(std::string_view text, size_t i) {
  return text.size() - unicode::trim_start(text.substr(i)).size();
}

// The item grammar checked reading forward only: it never reads past the first character that
// cannot continue an item ("[" never can), so checking the first item of every bracket costs
// no more than reading the text once.
bool is_valid_item(std::string_view item) {
  size_t i = skip_white_space(item, 0);
  if (i < item.size() && item[i] == '-') ++i;
  if (i >= item.size() || item[i] != '@') return false;
  const size_t key_start = ++i;
  while (i < item.size()) {
    size_t next = i;
    if (!is_key_char(unicode::decode(item, next))) break;
    i = next;
  }
  if (i == key_start) return false;
  i = skip_white_space(item, i);
  if (i == item.size()) return true;
  if (item[i] != ',') return false;
  return skip_white_space(item, i + 1) < item.size();  // a locator that is not empty
}

// Whether every item after a ";" up to the bracket's "]" is valid. All brackets before one
// "]" share these tails, so each item of them is checked once, not once per bracket.
class ItemTails {
 public:
  explicit ItemTails(std::string_view text) : text_(text) {}

  bool all_valid_after(size_t semicolon, size_t close) {
    if (close != close_ || tails_.empty() || semicolon < tails_.front().semicolon) fill(semicolon, close);
    auto it = std::lower_bound(tails_.begin(), tails_.end(), semicolon,
                               [](const Tail& t, size_t pos) { return t.semicolon < pos; });
    return it != tails_.end() && it->semicolon == semicolon && it->valid;
  }

 private:
  struct Tail {
    size_t semicolon;
    bool valid;
  };

  void fill(size_t from, size_t close) {
    close_ = close;
    tails_.clear();
    for (size_t at = from; at < close;) {
      const size_t next = std::min(text_.find(';', at + 1), close);
      tails_.push_back({at, is_valid_item(text_.substr(at + 1, next - at - 1))});
      at = next;
    }
    for (size_t k = tails_.size(); k-- > 1;) tails_[k - 1].valid = tails_[k - 1].valid && tails_[k].valid;
  }

  std::string_view text_;
  size_t close_ = std::string_view::npos;
  std::vector<Tail> tails_;
};

}  // namespace

std::vector<CitationRef> parse_citations(std::string_view text) {
  const auto code = graph::inline_code_ranges(text);
  std::vector<CitationRef> refs;
  ItemTails tails(text);
  // Brackets are visited left to right, so the first "]" and the first ";" after one serve
  // every bracket up to them.
  size_t close = 0;
  size_t semicolon = 0;
  size_t i = 0;
  while ((i = text.find('[', i)) != std::string_view::npos) {
    const size_t open = i;
    ++i;  // a rejected bracket is skipped by one character only
    if (graph::in_code_range(code, open) || (open > 0 && text[open - 1] == '\\')) continue;
    if (close != std::string_view::npos && close <= open) close = text.find(']', open + 1);
    if (close == std::string_view::npos) break;
    if (semicolon != std::string_view::npos && semicolon <= open) semicolon = text.find(';', open + 1);
    const size_t first_end = std::min(semicolon, close);
    if (!is_valid_item(text.substr(open + 1, first_end - open - 1))) continue;
    if (first_end < close && !tails.all_valid_after(first_end, close)) continue;
    const size_t end = close + 1;
    if (end < text.size() && (text[end] == '(' || text[end] == '[')) {
      i = end;  // a link or reference: skip up to its "]"
      continue;
    }
    auto items = parse_items(text.substr(open + 1, close - open - 1));
    if (!items) continue;
    refs.push_back({std::move(*items), open, end});
    i = end;
  }
  return refs;
}

}  // namespace wren::citations::parse

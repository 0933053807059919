// Citation markers in note text: "[@key]", several items separated by ";", an optional
// locator after a comma, and "-" before "@" to leave the author out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wren::citations {

struct CitationItem {
  std::string key;
  std::optional<std::string> locator;  // trimmed, never empty when present
  bool suppress_author = false;
  bool operator==(const CitationItem&) const = default;
};

struct CitationRef {
  std::vector<CitationItem> items;  // one or more, in written order
  size_t start = 0;                 // byte offset of "["
  size_t end = 0;                   // byte offset just past "]"
  bool operator==(const CitationRef&) const = default;
};

namespace parse {

// Every marker outside code spans, in text order.
std::vector<CitationRef> parse_citations(std::string_view text);

}  // namespace parse
}  // namespace wren::citations

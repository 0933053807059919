// A content hit's snippet split around its match, for the bold accent-coloured middle run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wren::app {

struct SnippetRuns {
  std::string before;
  std::string match;  // empty: the snippet shows plain (all of it in `before`)
  std::string after;

  bool operator==(const SnippetRuns&) const = default;
};

// `matchStart` and `matchEnd` are byte offsets into the snippet's UTF-8. An end before the start,
// an offset past the end, or one that is not a boundary between user-perceived characters (inside
// a multi-byte character, between a letter and its combining accent) gives the plain snippet.
SnippetRuns highlightedSnippet(std::string_view snippet, uint32_t matchStart, uint32_t matchEnd);

}  // namespace wren::app

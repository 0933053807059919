// Wiki links ("[[Note|label#heading]]"), the code regions where no link, tag or citation is
// recognised, note titles, the workspace index and backlinks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wren::graph {

// A byte range of code, start inclusive, end exclusive.
struct ByteRange {
  size_t start = 0;
  size_t end = 0;
  bool operator==(const ByteRange&) const = default;
};

// Code spans and fences by backtick runs. Run lengths are not matched: any run of one or two
// closes an inline span, any run of three or more closes a fence.
std::vector<ByteRange> inline_code_ranges(std::string_view text);
bool in_code_range(const std::vector<ByteRange>& ranges, size_t offset);

struct WikiLinkMatch {
  std::string inner;
  size_t start = 0;  // the first "["
  size_t end = 0;    // just after the closing "]]"
  bool operator==(const WikiLinkMatch&) const = default;
};

struct WikiLink {
  std::string target;
  std::string context;
  uint32_t line_number = 0;
  bool operator==(const WikiLink&) const = default;
};

std::vector<WikiLinkMatch> find_wiki_links(std::string_view text);
std::optional<WikiLink> parse_wiki_link(std::string_view text, const WikiLinkMatch& match);

// Every wiki link outside code becomes a Markdown link "[label](destination)".
std::string rewrite_wiki_links(std::string_view text);

// The front matter's "title", else the first "# " heading of the body, else the stem.
std::string note_title(std::string_view text, std::string_view stem);

std::string strip_markdown_extension(std::string_view target);

}  // namespace wren::graph

#include "markdown_pieces.hpp"

namespace wren::markdown_pieces {
namespace {

bool blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// "#" to "######" at the line's first column, then a space, a tab or the line's end.
bool atx_heading(std::string_view line) {
  std::size_t marks = 0;
  while (marks < line.size() && line[marks] == '#') ++marks;
  if (marks == 0 || marks > 6) return false;
  return marks == line.size() || line[marks] == ' ' || line[marks] == '\t' || line[marks] == '\r';
}

}  // namespace

std::vector<std::size_t> piece_starts(std::string_view text, std::size_t piece_bytes) {
  std::vector<std::size_t> starts;
  if (text.find("]:") != std::string_view::npos) return starts;
  std::size_t piece = 0;
  bool after_blank = false;
  for (std::size_t line_start = 0; line_start < text.size();) {
    std::size_t end = text.find('\n', line_start);
    if (end == std::string_view::npos) break;  // the last line starts no piece
    const std::string_view line = text.substr(line_start, end - line_start);
    if (after_blank && line_start - piece >= piece_bytes && atx_heading(line)) {
      starts.push_back(line_start);
      piece = line_start;
    }
    after_blank = blank(line);
    line_start = end + 1;
  }
  return starts;
}

bool ends_closed(cmark_node* document, int lines) {
  // A block the parser closed at the end of the text ends on its last line; one a line closed,
  // or a fence its closing line, ends before the blank line the piece ends with.
  for (cmark_node* node = cmark_node_last_child(document); node != nullptr; node = cmark_node_last_child(node)) {
    const cmark_node_type type = cmark_node_get_type(node);
    if ((type == CMARK_NODE_CODE_BLOCK || type == CMARK_NODE_HTML_BLOCK) && cmark_node_get_end_line(node) >= lines) {
      return false;
    }
  }
  return true;
}

}  // namespace wren::markdown_pieces

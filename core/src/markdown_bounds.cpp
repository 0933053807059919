/*
 * Bounds rendering cost on both sides of the cmark parse. Before it, a scan over the raw lines
 * estimates how much padding each table would need and backslash-escapes those over budget, so
 * that the parser sees plain text. After it, a walk over the tree finds containers and raw HTML
 * nested too deeply and swaps them for text nodes. Both passes use the same line table; the second
 * maps node positions back through it, so it must be given exactly the text that was parsed.
 */
#include "markdown_bounds.hpp"

#include <cmark-gfm.h>

#include <algorithm>
#include <vector>

namespace wren::markdown_bounds {
namespace {

// Bytes one padding cell costs in the rendered HTML ("<td></td>" and a line feed).
constexpr std::size_t padding_cell_bytes = 10;

struct Line {
  std::size_t start, end;  // [start, end) without the line feed
};

// The result is never empty: an empty text gives one empty line, and "a\n" gives [0,1) and then
// the empty [2,2).
std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back({start, end});
    start = end + 1;
  }
  return lines;
}

// Where a line's content starts after block-quote markers and indentation.
std::size_t content_start(std::string_view line) {
  // A line of nothing but markers gives its full length, which is still a valid start for substr.
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '>')) ++i;
  return i;
}

bool blank(std::string_view content) { return content.find_first_not_of(" \t\r") == std::string_view::npos; }

// The cells of a table row: pipes split it unless escaped; a leading and a trailing pipe are
// edges, not separators.
std::size_t cell_count(std::string_view content) {
  // "| a | b |" has three pipes, so four parts, less the two edges: 2 cells. "a | b" has one pipe
  // and no edges, also 2.
  std::size_t pipes = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    // Steps over the escaped byte, so a backslashed pipe is not counted.
    if (content[i] == '\\') ++i;
    else if (content[i] == '|') ++pipes;
  }
  const auto first = content.find_first_not_of(" \t");
  const auto last = content.find_last_not_of(" \t\r");
  if (first == std::string_view::npos) return 0;
  std::size_t cells = pipes + 1;
  if (content[first] == '|') --cells;
  // A lone "|" is both first and last; the first test keeps it from being taken off twice, leaving
  // 1 cell. An escaped last pipe was never counted, so it is not taken off either.
  if (last != first && content[last] == '|' && (last == 0 || content[last - 1] != '\\')) --cells;
  return cells;
}

// A delimiter row: cells of dashes with optional colons, separated by pipes.
bool is_delimiter_row(std::string_view content) {
  bool dash = false, pipe = false;
  for (char c : content) {
    if (c == '-') dash = true;
    else if (c == '|') pipe = true;
    else if (c != ':' && c != ' ' && c != '\t' && c != '\r') return false;
  }
  // The pipe is required because "---" by itself is also a thematic break or a heading underline.
  return dash && pipe;
}

bool ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

void append_escaped(std::string& out, std::string_view content) {
  for (char c : content) {
    // Markdown drops a backslash only before ASCII punctuation; before a letter or a UTF-8 byte it
    // would show up in the output.
    if (ascii_punctuation(c)) out += '\\';
    out += c;
  }
}

}  // namespace

std::string escape_padded_tables(std::string_view text) {
  const auto lines = split_lines(text);
  // Measured in rendered bytes. A text of 1,000 bytes has a budget of 10,000, so a table may add
  // 1,000 padding cells of 10 bytes, and the 1,001st puts it over.
  const std::size_t budget = max_padding_factor * text.size();
  std::vector<bool> escape(lines.size(), false);
  bool any = false;
  for (std::size_t d = 1; d < lines.size(); ++d) {
    const std::string_view delimiter = text.substr(lines[d].start, lines[d].end - lines[d].start);
    const std::string_view header = text.substr(lines[d - 1].start, lines[d - 1].end - lines[d - 1].start);
    if (!is_delimiter_row(delimiter.substr(content_start(delimiter)))) continue;
    const std::size_t columns = cell_count(delimiter.substr(content_start(delimiter)));
    // A header with a different number of cells does not form a table, so there is nothing to pad.
    if (columns == 0 || cell_count(header.substr(content_start(header))) != columns) continue;
    std::size_t end = d + 1, padding = 0;
    for (; end < lines.size(); ++end) {
      const std::string_view row = text.substr(lines[end].start, lines[end].end - lines[end].start);
      const std::string_view content = row.substr(content_start(row));
      if (blank(content)) break;
      const std::size_t cells = cell_count(content);
      // Under a header of 5 columns, a row of 2 cells adds 3. Rows that are wide enough add
      // nothing.
      if (cells < columns) padding += columns - cells;
    }
    if (padding * padding_cell_bytes > budget) {
      // Covers the header at d - 1, the delimiter row and the body rows, but not the blank line at
      // end.
      for (std::size_t l = d - 1; l < end; ++l) escape[l] = true;
      any = true;
    }
    // Resumes after the table, so no line is scanned as a body row twice. The loop's increment
    // also passes the blank line, which could be neither a delimiter nor a header.
    d = end;
  }
  if (!any) return std::string(text);
  std::string out;
  // Escaping adds at most one backslash for each byte, so twice the size is enough.
  out.reserve(text.size() * 2);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::string_view line = text.substr(lines[l].start, lines[l].end - lines[l].start);
    if (escape[l]) {
      const std::size_t prefix = content_start(line);
      // The prefix stays unescaped, or a quoted table would drop out of its block quote.
      out += line.substr(0, prefix);
      append_escaped(out, line.substr(prefix));
    } else {
      out += line;
    }
    // The last line ends at the text's end and had no line feed, so none is added.
    if (lines[l].end < text.size()) out += '\n';
  }
  return out;
}

namespace {

bool is_container(cmark_node* node) {
  const auto type = cmark_node_get_type(node);
  return type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST || type == CMARK_NODE_ITEM;
}

// The source text of a block from its start to its end position (lines and columns count from 1).
std::string source_of(cmark_node* node, std::string_view source, const std::vector<Line>& lines) {
  const auto first = std::size_t(cmark_node_get_start_line(node));
  const auto last = std::size_t(cmark_node_get_end_line(node));
  if (first == 0 || first > lines.size()) return {};
  // Columns count bytes from 1. On a line that starts at offset 10, start column 3 gives 12; end
  // column 7 is inclusive, so 10 + 7 = 17 already serves as the exclusive end, and [12,17) holds
  // the five bytes wanted.
  const std::size_t from = lines[first - 1].start + std::size_t(std::max(cmark_node_get_start_column(node), 1)) - 1;
  const Line& end_line = lines[std::min(last, lines.size()) - 1];
  const std::size_t to = std::min(end_line.start + std::size_t(std::max(cmark_node_get_end_column(node), 0)), end_line.end);
  return from < to ? std::string(source.substr(from, to - from)) : std::string();
}

bool is_raw_html(cmark_node* node) {
  const auto type = cmark_node_get_type(node);
  return type == CMARK_NODE_HTML_BLOCK || type == CMARK_NODE_HTML_INLINE;
}

bool is_void_element(std::string_view name) {
  for (std::string_view v : {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                             "track", "wbr"})
    if (name.size() == v.size() && std::equal(name.begin(), name.end(), v.begin(), [](char a, char b) {
          // Setting bit 0x20 lowers ASCII capitals, so "BR" matches "br".
          return (a | 0x20) == b;
        }))
      return true;
  return false;
}

bool ascii_letter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// The element nesting depth after raw HTML, starting from `depth`: start tags of elements that
// have content open one level, end tags close one.
std::size_t depth_after(std::string_view html, std::size_t depth) {
  for (std::size_t i = 0; i + 1 < html.size(); ++i) {
    if (html[i] != '<') continue;
    const bool closing = html[i + 1] == '/';
    std::size_t name = i + (closing ? 2 : 1), end = name;
    while (end < html.size() && (ascii_letter(html[end]) || (end > name && html[end] >= '0' && html[end] <= '9'))) ++end;
    // No letter follows, as in "<!--" or "a < b", so this is not a tag.
    if (end == name) continue;
    if (closing) {
      // A stray end tag at depth 0 has nothing to close, and the unsigned count would wrap around.
      if (depth > 0) --depth;
      continue;
    }
    const std::size_t close = html.find('>', end);
    const bool self_closing = close != std::string_view::npos && close > end && html[close - 1] == '/';
    if (!self_closing && !is_void_element(html.substr(name, end - name))) ++depth;
  }
  return depth;
}

}  // namespace

void flatten_deep_blocks(cmark_node* document, std::string_view source) {
  // Nodes are only collected during the walk and replaced afterwards, because freeing a node would
  // pull it from under the iterator.
  std::vector<cmark_node*> too_deep;
  std::vector<cmark_node*> too_deep_html;
  // The HTML depth carries over from node to node, since an element opened in one raw block can
  // stay open through later ones.
  std::size_t depth = 0, html_depth = 0;
  cmark_iter* iter = cmark_iter_new(document);
  for (auto ev = cmark_iter_next(iter); ev != CMARK_EVENT_DONE; ev = cmark_iter_next(iter)) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (ev == CMARK_EVENT_ENTER && is_raw_html(node)) {
      // Raw HTML that would open elements past the bound stays text, so the depth never exceeds it.
      const char* literal = cmark_node_get_literal(node);
      const std::size_t after = depth_after(literal == nullptr ? "" : literal, html_depth);
      if (after > max_nesting) too_deep_html.push_back(node);
      else html_depth = after;
      continue;
    }
    if (!is_container(node)) continue;
    if (ev == CMARK_EVENT_ENTER) {
      // A list and its item count separately, so 256 nested lists reach 512 and the 257th list is
      // replaced whole.
      if (++depth > max_nesting) {
        too_deep.push_back(node);
        // Skip its insides: the whole block becomes text.
        cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
        // The reset already consumes this block's exit event, so the branch below never sees it
        // and the level has to be given back here.
        --depth;
      }
    } else {
      --depth;
    }
  }
  cmark_iter_free(iter);
  // The two lists cannot overlap: the walk skips the insides of a container that is too deep, so
  // freeing one entry never frees another.
  for (cmark_node* node : too_deep_html) {
    const bool block = cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK;
    cmark_node* text = cmark_node_new(CMARK_NODE_TEXT);
    const char* literal = cmark_node_get_literal(node);
    cmark_node_set_literal(text, literal == nullptr ? "" : literal);
    cmark_node* replacement = text;
    if (block) {
      // Text is inline content, so in a block's place it needs a paragraph around it; inline HTML
      // is replaced by the bare text node.
      replacement = cmark_node_new(CMARK_NODE_PARAGRAPH);
      cmark_node_append_child(replacement, text);
    }
    cmark_node_replace(node, replacement);
    // Replacing only unlinks the old node, so it still has to be freed.
    cmark_node_free(node);
  }
  if (too_deep.empty()) return;
  const auto lines = split_lines(source);
  for (cmark_node* node : too_deep) {
    cmark_node* paragraph = cmark_node_new(CMARK_NODE_PARAGRAPH);
    cmark_node* text = cmark_node_new(CMARK_NODE_TEXT);
    // The node keeps its own copy of the string, so the temporary may go. As a text node, the
    // source's markers and tags are escaped when rendered.
    cmark_node_set_literal(text, source_of(node, source, lines).c_str());
    cmark_node_append_child(paragraph, text);
    cmark_node_replace(node, paragraph);
    cmark_node_free(node);
  }
}

}  // namespace wren::markdown_bounds

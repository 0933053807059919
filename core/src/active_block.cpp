/*
 * Scans text line by line to tell which diagram or formula holds the caret, and whether a
 * selection touches fenced code. active_block_at gathers multi-line blocks through find_blocks and
 * turns to dollar pairs on the caret's line only when no block covers it. is_in_code_block shares
 * the line splitting but counts fence lines instead of building blocks. Nothing is kept between
 * calls.
 */
#include "active_block.hpp"

#include <vector>

#include "unicode.hpp"

namespace wren::active_block {
namespace {

// The views point into text, which must outlive them. A final line feed yields a last empty line,
// and an empty text yields one empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
}

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t p = 0; p < s.size(); unicode::decode(s, p)) ++n;
  return n;
}

struct Block {
  std::string content;
  std::string kind;
  std::size_t start_line;  // 1-based, inclusive
  std::size_t end_line;
};

std::string join_lines(const std::vector<std::string_view>& lines, std::size_t first, std::size_t last) {
  // 0-based, inclusive range; empty when first > last.
  std::string out;
  for (std::size_t i = first; i <= last && i < lines.size(); ++i) {
    if (i > first) out += '\n';
    out += lines[i];
  }
  return out;
}

std::vector<Block> find_blocks(const std::vector<std::string_view>& lines) {
  enum class State { Outside, Mermaid, Math } state = State::Outside;
  std::vector<Block> blocks;
  std::size_t open = 0;  // 0-based index of the opening line
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto t = unicode::trim(lines[i]);
    switch (state) {
      case State::Outside:
        if (t.size() >= 10 && t.starts_with("```mermaid")) {
          state = State::Mermaid;
          open = i;
        } else if (t.starts_with("$$")) {
          // A bare "$$" both starts and ends with the dollars, so a third character is needed to
          // tell a one-line formula from an opening line. "$$x$$" is stored whole, dollars
          // included.
          if (char_count(t) >= 3 && t.ends_with("$$")) {
            blocks.push_back({std::string(lines[i]), "math", i + 1, i + 1});
          } else {
            state = State::Math;
            open = i;
          }
        }
        break;
      case State::Mermaid:
      case State::Math: {
        const bool closes = state == State::Mermaid ? (t.size() >= 3 && t.starts_with("```"))
                                                    : (t.size() >= 2 && (t.ends_with("$$") || t.starts_with("$$")));
        if (closes) {
          blocks.push_back({i > open + 1 ? join_lines(lines, open + 1, i - 1) : std::string(),
                            state == State::Mermaid ? "mermaid" : "math", open + 1, i + 1});
          state = State::Outside;
        }
        break;
      }
    }
  }
  if (state != State::Outside) {
    // A block left open runs to the last line, so a half-typed diagram is already found.
    blocks.push_back({join_lines(lines, open + 1, lines.size() - 1), state == State::Mermaid ? "mermaid" : "math",
                      open + 1, lines.size()});
  }
  return blocks;
}

bool is_fence_line(std::string_view line) {
  const auto t = unicode::trim(line);
  return t.size() >= 3 && (t.starts_with("```") || t.starts_with("~~~"));
}

}  // namespace

std::optional<ActiveBlockInfo> active_block_at(std::string_view text, uint32_t line, uint32_t column) {
  const auto lines = split_lines(text);
  if (line == 0 || line > lines.size()) return std::nullopt;
  // Blocks are tried first, fence lines included, so dollars inside a diagram are not taken for
  // inline math.
  for (const auto& block : find_blocks(lines)) {
    if (block.start_line <= line && line <= block.end_line) return ActiveBlockInfo{block.kind, block.content};
  }

  // Inline math: unescaped dollars on the caret's line, paired in order.
  const std::string_view current = lines[line - 1];
  // The caret's column counts characters while substr needs bytes, and the two drift apart after a
  // multi-byte character.
  struct Dollar {
    std::size_t position;  // 1-based character position
    std::size_t byte;
  };
  std::vector<Dollar> dollars;
  std::size_t position = 0;
  char32_t previous = 0;
  for (std::size_t p = 0; p < current.size();) {
    const std::size_t byte = p;
    const char32_t c = unicode::decode(current, p);
    ++position;
    if (c == '$' && previous != '\\') dollars.push_back({position, byte});
    previous = c;
  }
  // A last dollar without a partner is ignored. In "a $x$ b" the dollars are characters 3 and 5,
  // so columns 3 to 5 give "x".
  for (std::size_t k = 0; k + 1 < dollars.size(); k += 2) {
    const auto& open = dollars[k];
    const auto& close = dollars[k + 1];
    if (open.position <= column && column <= close.position) {
      return ActiveBlockInfo{"inline-math", std::string(current.substr(open.byte + 1, close.byte - open.byte - 1))};
    }
  }
  return std::nullopt;
}

bool is_in_code_block(std::string_view text, uint32_t selection_start_line, uint32_t selection_end_line) {
  const auto lines = split_lines(text);
  std::size_t fences = 0;
  for (std::size_t i = 1; i < selection_start_line && i <= lines.size(); ++i) {
    if (is_fence_line(lines[i - 1])) ++fences;
  }
  // An odd count of fence lines above means a block is still open where the selection starts.
  if (fences % 2 == 1) return true;
  if (selection_end_line >= selection_start_line) {
    for (std::size_t i = selection_start_line; i <= selection_end_line && i <= lines.size(); ++i) {
      if (i >= 1 && is_fence_line(lines[i - 1])) return true;
    }
  }
  return false;
}

}  // namespace wren::active_block

// Questions about the text around the editor's caret, answered line by line without a parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wren::active_block {

struct ActiveBlockInfo {
  std::string block_type;  // "mermaid", "math" or "inline-math"
  std::string content;

  bool operator==(const ActiveBlockInfo&) const = default;
};

// The diagram or formula at a 1-based line and 1-based character column, if any.
std::optional<ActiveBlockInfo> active_block_at(std::string_view text, uint32_t line, uint32_t column);

// Whether a selection over the 1-based lines touches a fenced code block.
bool is_in_code_block(std::string_view text, uint32_t selection_start_line, uint32_t selection_end_line);

}  // namespace wren::active_block

// Recognises a pasted SVG drawing and wraps it in a fenced "svg" block for the note.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wren::svg_paste {

// The text to insert in place of the pasted `text`, or none to paste it unchanged.
std::optional<std::string> svg_paste_block(std::string_view text, bool at_line_start);

}  // namespace wren::svg_paste

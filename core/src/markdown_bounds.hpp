// Bounds on what a note can make the Markdown parser and the HTML sanitiser do. Neither is
// linear everywhere: the table extension pads every short row to the header's width, and the
// sanitiser's HTML parser slows down with the square of the nesting depth. A block that would
// cross a bound is rendered as its own text, escaped; the rest of the note renders as usual.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct cmark_node;

namespace wren::markdown_bounds {

// Deepest nesting of container blocks (block quotes, lists, list items) rendered as such.
inline constexpr std::size_t max_nesting = 512;
// Padding cells a table may add, as a multiple of the note's size in bytes.
inline constexpr std::size_t max_padding_factor = 10;

// The text with every table whose padding would exceed the bound turned into literal text:
// each of its lines keeps its container prefix and has its punctuation backslash-escaped.
std::string escape_padded_tables(std::string_view text);

// Replaces every container block nested deeper than `max_nesting` in the parsed `document` by
// a paragraph holding its source text from `source` (the text that was parsed).
void flatten_deep_blocks(cmark_node* document, std::string_view source);

}  // namespace wren::markdown_bounds

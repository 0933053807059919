// A long note parsed a piece at a time, so the parser's tree holds one piece of it at once.
// A piece starts at a top-level ATX heading after a blank line, where every block before it has
// ended, so each piece parses to the same blocks as it would within the whole note.
#pragma once

#include <cmark-gfm.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace wren::markdown_pieces {

// How long a piece grows before the next heading may start another.
inline constexpr std::size_t PIECE_BYTES = 64 * 1024;

// The offsets where pieces of at least `piece_bytes` may start. None when the note holds what
// may be a link reference definition: those count across the whole note.
std::vector<std::size_t> piece_starts(std::string_view text, std::size_t piece_bytes);

// Whether the parsed piece, `lines` lines long, ended every block by itself. A fenced code block
// or a raw HTML block still open at its last line would have gone on into the next piece.
bool ends_closed(cmark_node* document, int lines);

}  // namespace wren::markdown_pieces

// The two ways the pipeline makes sanitised HTML, each on its own: written from cmark's tree
// with the policy, or rendered by cmark and put through the HTML5 sanitiser. The tests and the
// benchmark hold one against the other; everyone else calls markdown_pipeline.hpp.
#pragma once

#include <cstddef>
#include <optional>

#include "markdown_pieces.hpp"
#include "markdown_pipeline.hpp"

namespace wren::markdown_pipeline {

enum class SanitisePath {
  Either,     // the tree when it can, else the full parse: what render_markdown does
  FullParse,  // always cmark's HTML through the sanitiser
  TreeOnly,   // the tree or nothing
};

// Empty only for TreeOnly, when some raw HTML of the note needs the full parse. The tree is
// parsed in pieces of about `piece_bytes` (the full parse takes the note whole).
std::optional<RenderResult> render_markdown_by(SanitisePath path, std::string_view text, RenderTarget target,
                                               const citations::Bibliography* bibliography,
                                               std::optional<citations::CslStyle> style, bool collect_svg_blocks,
                                               std::size_t piece_bytes = markdown_pieces::PIECE_BYTES);

}  // namespace wren::markdown_pipeline

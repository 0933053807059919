#include "highlight/highlight_session.hpp"

#include "hueloom/treesitter.hpp"

namespace wren::highlight {

// Rust fences are re-styled from a syntax tree; the highlighter is stateless, so every session
// holds its own shared reference.
std::shared_ptr<hueloom::interior::FenceHighlighter> fence_highlighter() {
  return std::make_shared<hueloom::treesitter::TreeSitterFenceHighlighter>();
}

}  // namespace wren::highlight

// Sanitised HTML written straight from cmark's tree, with the sanitiser's policy, for notes whose
// raw HTML needs no HTML5 parse to be understood: every raw piece is allowed tags and text,
// balanced within its block, in places where the parser would not move anything. The output
// equals what rendering the tree to HTML and sanitising it gives, byte for byte.
#pragma once

#include <cmark-gfm.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "html_sanitize.hpp"

namespace wren::markdown_tree_html {

// The HTML of `document` followed by `trailing_html` (raw HTML appended after the tree), or
// nothing when some piece needs the full parse.
std::optional<std::string> render(cmark_node* document, std::string_view trailing_html,
                                  html_sanitize::Strictness strictness);

class TreeWriter;

// The same for a note parsed in pieces, each a run of its top-level blocks: the pieces' HTML
// follows on in one buffer, as the whole note's tree would write it.
class PieceWriter {
 public:
  PieceWriter(html_sanitize::Strictness strictness, std::size_t expected_bytes);
  ~PieceWriter();
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  // False when some piece needs the full parse; the writer is then of no further use.
  bool add(cmark_node* document);
  std::optional<std::string> finish(std::string_view trailing_html) &&;
  // What the pieces wrote so far, to be changed only past the last piece's start.
  std::string& html();

 private:
  std::unique_ptr<TreeWriter> writer_;
};

}  // namespace wren::markdown_tree_html

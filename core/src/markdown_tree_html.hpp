// Sanitised HTML written straight from cmark's tree, with the sanitiser's policy, for notes whose
// raw HTML needs no HTML5 parse to be understood: every raw piece is allowed tags and text,
// balanced within its block, in places where the parser would not move anything. The output
// equals what rendering the tree to HTML and sanitising it gives, byte for byte.
#pragma once

#include <cmark-gfm.h>

#include <optional>
#include <string>
#include <string_view>

#include "html_sanitize.hpp"

namespace wren::markdown_tree_html {

// The HTML of `document` followed by `trailing_html` (raw HTML appended after the tree), or
// nothing when some piece needs the full parse.
std::optional<std::string> render(cmark_node* document, std::string_view trailing_html,
                                  html_sanitize::Strictness strictness);

}  // namespace wren::markdown_tree_html

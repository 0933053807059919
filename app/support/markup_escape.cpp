/*
 * Escapes in a single pass over the input, so an ampersand it writes is never escaped again. UTF-8
 * sequences pass through intact, since none of their bytes equals an ASCII character.
 */
#include "support/markup_escape.hpp"

namespace wren::app {

std::string markupEscaped(std::string_view text, bool quotes) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += quotes ? "&quot;" : "\""; break;
      case '\'': out += quotes ? "&#39;" : "'"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace wren::app

/*
 * Appends the quoted strings and the numbers that appendDebug builds its renderings from.
 */
#include "runtime/debug_text.hpp"

#include <fmt/format.h>

namespace wrenfold_core::runtime {

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  // Bytes of multi-byte UTF-8 characters match no case and pass unchanged.
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
  out += '"';
}

// fmt picks the shortest digits that read back as the same double, so 0.1 stays 0.1.
void appendNumber(std::string& out, double value) { out += fmt::format("{}", value); }

}  // namespace wrenfold_core::runtime

/*
 * Turns host values into JavaScript source text that can be joined into a script. Each function
 * works alone and keeps no state. Bytes outside the escaped cases pass through unchanged, so the
 * encoding of the input is the caller's concern.
 */
#include "pages/script_values.hpp"

#include <fmt/format.h>

#include <cmath>

namespace wren::app {

std::string jsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '/': out += "\\/"; break;  // keeps "</script>" harmless wherever the script is placed
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{:04x}", c);
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          // U+2028 and U+2029 are the bytes E2 80 A8 and E2 80 A9. The index moves past the last
          // two here, and the loop passes the first.
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string jsonArrayOfOne(std::string_view text) { return "[" + jsonString(text) + "]"; }

std::string quotedShortText(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '\'';
  return out;
}

// 14 formats as "14" and gains ".0"; 16.5 already has a point, and 1e+20 has an exponent, after
// which ".0" would be invalid.
std::optional<std::string> scriptNumber(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace wren::app

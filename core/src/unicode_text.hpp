// Small Unicode helpers over UTF-8 text: stepping by scalar value and the White_Space property.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wren::unicode_text {

struct Decoded {
  char32_t cp;      // U+FFFD for a malformed sequence
  std::size_t len;  // bytes consumed, at least 1
};

// The scalar value starting at `pos` (which must be < text.size()); a malformed sequence
// counts as one replacement character covering one byte.
Decoded decode_at(std::string_view text, std::size_t pos);

bool is_white_space(char32_t cp);

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

void append_utf8(std::string& out, char32_t cp);

}  // namespace wren::unicode_text

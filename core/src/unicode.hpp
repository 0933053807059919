// Unicode text helpers over UTF-8 strings (ICU underneath): White_Space trimming, full
// per-character lower-casing with a byte map, and word characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wren::unicode {

// Decodes the scalar value at `i` and advances `i` past it; an invalid sequence yields
// U+FFFD and advances one byte.
char32_t decode(std::string_view text, size_t& i);
// The start of the character that ends at `end` (> 0); an invalid byte is a character of its own.
size_t previous_char_start(std::string_view text, size_t end);
void append_utf8(char32_t c, std::string& out);

bool is_white_space(char32_t c);
// The Unicode Alphabetic property (ASCII letters included).
bool is_alphabetic(char32_t c);
// A letter or digit in the Unicode sense (Alphabetic or Numeric), or "_".
bool is_word_char(char32_t c);

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
bool contains_white_space(std::string_view text);

// Full lower-casing, one character at a time and without context, so a text's lower-cased
// form is the concatenation of its characters' forms (a final sigma lowers as any sigma).
void append_lower(char32_t c, std::string& out);
std::string lower(std::string_view text);
// Full upper-casing in the root locale ("ß" becomes "SS"); invalid bytes become U+FFFD.
std::string upper(std::string_view text);

// Finds a lower-cased query in the lower-cased form of texts. Only two characters lower to
// ASCII bytes ("İ" to "i" + U+0307, the Kelvin sign to "k"), so for an ASCII query a text
// without them is searched as it stands, folding ASCII letters on the fly; others are
// lower-cased first. The answer is always that of lower(text).find(query).
class LoweredFinder {
 public:
  explicit LoweredFinder(std::string_view lowered_query);
  bool found_in(std::string_view text) const;
  const std::string& query() const { return query_; }

 private:
  std::string query_;
  bool ascii_ = true;
};

// The lower-cased text and, for every byte of it, the offset in the source where the
// character that produced it starts; one extra entry maps the end to the source's length.
struct LoweredText {
  std::string text;
  std::vector<uint32_t> source_offset;
};
LoweredText lower_with_map(std::string_view text);
// The same into `out`, reusing its storage.
void lower_into(std::string_view text, LoweredText& out);

// The prefix of `text` holding at most `count` scalar values.
std::string_view first_chars(std::string_view text, size_t count);

// The longest prefix of at most `max_bytes` bytes that does not end inside a UTF-8 sequence.
std::string_view first_bytes_on_boundary(std::string_view text, size_t max_bytes);

}  // namespace wren::unicode

/*
 * Scans a piece of raw HTML from left to right and reports text, start tags and end tags to a
 * visitor, giving up as soon as it meets something outside its narrow subset. The characters of
 * the whole piece are checked first; then what follows each "<" picks a helper, which moves the
 * shared position past what it consumed. Attribute names and values point into the piece or into
 * the reader's storage, which the next start tag clears, so a visitor must copy what it keeps.
 * Events already delivered are not taken back when a later construct fails.
 */
#include "raw_html_reader.hpp"

#include "unicode.hpp"

namespace wren::raw_html {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// No carriage return here: passes_unchanged has already refused a piece that holds one.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Code points a numeric reference may name and still mean just that character; the parser
// rewrites controls, surrogates, noncharacters and the windows-1252 range.
bool plain_code_point(char32_t cp) {
  // The upper bound shuts out the supplementary planes, so "&#x1F600;" is refused although the
  // same character written directly is accepted.
  return cp == '\t' || cp == '\n' || (cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp < 0xD800) ||
         (cp >= 0xE000 && cp < 0xFDD0) || (cp >= 0xFDF0 && cp < 0xFFFE);
}

// The reference starting at `at` (on "&"), appended to `out`; false for any reference outside
// the plain few. A bare "&" before a space, a tag or the end is itself.
bool decode_reference(std::string_view s, std::size_t& at, std::string& out) {
  const std::size_t start = at + 1;
  if (start >= s.size() || is_space(s[start]) || s[start] == '<' || s[start] == '&') {
    out += '&';
    at = start;
    return true;
  }
  const std::size_t semi = s.find(';', start);
  // Eight bytes are just enough for "#x" and six digits. A reference without its ";" is refused
  // too.
  if (semi == std::string_view::npos || semi - start > 8) return false;
  const std::string_view name = s.substr(start, semi - start);
  // Moved before the name is checked; on false the callers stop at once, so the position no longer
  // matters.
  at = semi + 1;
  if (name == "amp") out += '&';
  else if (name == "lt") out += '<';
  else if (name == "gt") out += '>';
  else if (name == "quot") out += '"';
  else if (name == "apos") out += '\'';
  else if (name == "nbsp") out += "\u00A0";
  else if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // Six digits give at most 0xFFFFFF, so the sum below cannot overflow.
    if (digits.empty() || digits.size() > 6) return false;
    char32_t cp = 0;
    for (char c : digits) {
      if (hex ? !is_hex(c) : !is_digit(c)) return false;
      const char32_t d = is_digit(c) ? static_cast<char32_t>(c - '0') : static_cast<char32_t>(lower(c) - 'a' + 10);
      // For "#x41": 4, then 4 * 16 + 1 = 65, which is "A".
      cp = cp * (hex ? 16 : 10) + d;
    }
    if (!plain_code_point(cp)) return false;
    unicode::append_utf8(cp, out);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Tests a multi-byte character when p stands on its lead byte. The loop then steps through the
// continuation bytes, 0x80 to 0xBF, which match none of the lead-byte tests.
bool passes_unchanged(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  for (; p < end; ++p) {
    const unsigned char c = *p;
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\f') || c == 0x7F) return false;
      continue;
    }
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (c == 0xC2 && left >= 2 && p[1] < 0xA0) return false;  // C1 controls
    if (c == 0xEF && left >= 3) {
      if (p[1] == 0xB7 && p[2] >= 0x90 && p[2] <= 0xAF) return false;  // U+FDD0..U+FDEF
      if (p[1] == 0xBF && p[2] >= 0xBE) return false;                  // U+FFFE, U+FFFF
    }
    // U+1FFFE is F0 9F BF BE: the low four bits of the second byte and all six of the third are
    // set, and the last byte is BE or BF.
    if (c >= 0xF0 && left >= 4 && (p[1] & 0x0F) == 0x0F && p[2] == 0xBF && p[3] >= 0xBE) {
      return false;  // the last two code points of each supplementary plane
    }
  }
  return true;
}

bool Reader::read(std::string_view piece, Visitor& visitor) {
  if (!passes_unchanged(piece)) return false;
  std::size_t at = 0;
  while (at < piece.size()) {
    if (piece[at] != '<') {
      if (!read_text_run(piece, at, visitor)) return false;
      continue;
    }
    // Whether a final "<" opens a tag depends on what comes after this piece, so it is not judged
    // here.
    if (at + 1 >= piece.size()) return false;
    const char next = piece[at + 1];
    if (is_alpha(next)) {
      if (!read_start_tag(piece, at, visitor)) return false;
    } else if (next == '/') {
      if (!read_end_tag(piece, at, visitor)) return false;
    } else if (next == '!' || next == '?') {
      return false;  // comments, declarations, processing instructions
    } else {
      // "1 < 2" reaches the visitor as "1 ", "<" and " 2".
      if (!visitor.text("<")) return false;  // a "<" that opens no tag is text
      ++at;
    }
  }
  return true;
}

// One run can give several events: "a &amp; b" arrives as "a ", "&" and " b". The decoded
// reference is a local string, so its view ends with the call.
bool Reader::read_text_run(std::string_view piece, std::size_t& at, Visitor& visitor) {
  while (at < piece.size() && piece[at] != '<') {
    std::size_t end = at;
    while (end < piece.size() && piece[end] != '<' && piece[end] != '&') ++end;
    if (end > at && !visitor.text(piece.substr(at, end - at))) return false;
    at = end;
    if (at < piece.size() && piece[at] == '&') {
      std::string reference;
      if (!decode_reference(piece, at, reference) || !visitor.text(reference)) return false;
    }
  }
  return true;
}

bool Reader::read_start_tag(std::string_view piece, std::size_t& at, Visitor& visitor) {
  std::size_t p = at + 1;
  // Not null-terminated, so the length goes along to the lookup. A name of more than 16 characters
  // is refused.
  char name[16];
  std::size_t length = 0;
  while (p < piece.size() && (is_alpha(piece[p]) || is_digit(piece[p]))) {
    if (length == sizeof name) return false;
    name[length++] = lower(piece[p++]);
  }
  // Refuses names with other characters in them, such as "my-tag", which stops at the "-".
  if (p >= piece.size() || !(is_space(piece[p]) || piece[p] == '/' || piece[p] == '>')) return false;
  const GumboTag tag = gumbo_tagn_enum(name, static_cast<unsigned>(length));
  if (tag == GUMBO_TAG_UNKNOWN) return false;

  // Cleared together, since attributes_ may hold views into storage_.
  attributes_.clear();
  storage_.clear();
  bool self_closing = false;
  for (;;) {
    while (p < piece.size() && is_space(piece[p])) ++p;
    if (p >= piece.size()) return false;
    if (piece[p] == '>') {
      ++p;
      break;
    }
    if (piece[p] == '/') {
      // A slash counts only directly before ">", so "<br / >" is refused.
      if (p + 1 >= piece.size() || piece[p + 1] != '>') return false;
      self_closing = true;
      p += 2;
      break;
    }
    if (!read_attribute(piece, p)) return false;
  }
  at = p;
  return visitor.start_tag(tag, attributes_, self_closing);
}

bool Reader::read_attribute(std::string_view piece, std::size_t& p) {
  const std::size_t name_start = p;
  bool upper = false;
  while (p < piece.size() && !is_space(piece[p]) && piece[p] != '/' && piece[p] != '>' && piece[p] != '=') {
    const char c = piece[p];
    if (c == '"' || c == '\'' || c == '<') return false;
    upper = upper || (c >= 'A' && c <= 'Z');
    ++p;
  }
  if (p == name_start) return false;  // "=" where a name should be
  std::string_view name = piece.substr(name_start, p - name_start);
  if (upper) {
    // A deque keeps its strings in place as more are appended. In a vector, growth would move them
    // and could leave earlier views dangling.
    std::string& lowered = storage_.emplace_back(name);
    for (char& c : lowered) c = lower(c);
    name = lowered;
  }

  // q looks past spaces for "=", while p stays behind the name until a value is read. In "a b=1"
  // the "a" thus ends with an empty value and "b" is read next.
  std::size_t q = p;
  while (q < piece.size() && is_space(piece[q])) ++q;
  std::string_view value;
  if (q < piece.size() && piece[q] == '=') {
    ++q;
    while (q < piece.size() && is_space(piece[q])) ++q;
    if (q >= piece.size()) return false;
    std::string_view raw;
    if (piece[q] == '"' || piece[q] == '\'') {
      // Only the same kind of quote closes the value, so the other kind and ">" may stand inside
      // it.
      const std::size_t close = piece.find(piece[q], q + 1);
      if (close == std::string_view::npos) return false;
      raw = piece.substr(q + 1, close - q - 1);
      q = close + 1;
      // The next attribute, if any, must be set off by a space.
      if (q < piece.size() && !is_space(piece[q]) && piece[q] != '/' && piece[q] != '>') return false;
    } else {
      const std::size_t value_start = q;
      // A "/" belongs to an unquoted value: "<a href=x/>" gives "x/" and is not self-closing.
      while (q < piece.size() && !is_space(piece[q]) && piece[q] != '>') {
        const char c = piece[q];
        if (c == '"' || c == '\'' || c == '<' || c == '=' || c == '`') return false;
        ++q;
      }
      if (q == value_start) return false;
      raw = piece.substr(value_start, q - value_start);
    }
    if (!decoded(raw, value)) return false;
    p = q;
  }
  // A repeated name keeps its first value, as the parser does.
  for (const auto& earlier : attributes_) {
    // Names are compared in lower case, so "id=x ID=y" keeps x. p has already moved past the
    // repeat, so the scan goes on behind it.
    if (earlier.name == name) return true;
  }
  attributes_.push_back({name, value});
  return true;
}

// A value without "&" stays a view of the piece and costs no copy. "?a=1&b=2" is refused, because
// "&b=2" has no ";".
bool Reader::decoded(std::string_view raw, std::string_view& value) {
  if (raw.find('&') == std::string_view::npos) {
    value = raw;
    return true;
  }
  std::string& out = storage_.emplace_back();
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] != '&') {
      out += raw[i++];
    } else if (!decode_reference(raw, i, out)) {
      return false;
    }
  }
  value = out;
  return true;
}

bool Reader::read_end_tag(std::string_view piece, std::size_t& at, Visitor& visitor) {
  // Skips "</", which the caller has seen. A letter must follow, so "</>" is refused, and after
  // the name only spaces may precede ">".
  std::size_t p = at + 2;
  char name[16];
  std::size_t length = 0;
  if (p >= piece.size() || !is_alpha(piece[p])) return false;
  while (p < piece.size() && (is_alpha(piece[p]) || is_digit(piece[p]))) {
    if (length == sizeof name) return false;
    name[length++] = lower(piece[p++]);
  }
  while (p < piece.size() && is_space(piece[p])) ++p;
  if (p >= piece.size() || piece[p] != '>') return false;
  const GumboTag tag = gumbo_tagn_enum(name, static_cast<unsigned>(length));
  if (tag == GUMBO_TAG_UNKNOWN) return false;
  at = p + 1;
  return visitor.end_tag(tag);
}

}  // namespace wren::raw_html

/*
 * Checks and decodes JSON in one forward pass, with pos_ as the cursor. A caller looks at the next
 * value with peek_value, which also skips white space, then calls the read method that fits; the
 * plain readers expect pos_ to be on the value already. Containers alternate next calls with value
 * reads, and depth_ counts the open ones. Strings and numbers come back as views where possible,
 * so the text must outlive them. Line and column are worked out only when a fault is thrown.
 */
#include "json/reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "error.hpp"
#include "unicode.hpp"

namespace wren::json {
namespace {

bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes a string may hold as they stand: printable ASCII other than '"' and '\\'.
struct PlainTable {
  bool plain[256];
  constexpr PlainTable() : plain() {
    // Entries from 0x80 up stay false, which sends those bytes to the UTF-8 check. 0x7F counts as
    // plain, since JSON bars only the controls below 0x20.
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainTable plain_table;

// Where the run of plain bytes from `p` ends: eight at a time while a word holds none of '"',
// '\\', a control character or a byte of a multi-byte character.
const unsigned char* plain_run_end(const unsigned char* p, const unsigned char* end) {
  constexpr uint64_t ones = 0x0101010101010101u, high = 0x8080808080808080u;
  while (end - p >= 8) {
    uint64_t word;
    // Copying the bytes avoids an unaligned read.
    std::memcpy(&word, p, sizeof word);
    // XOR turns each matching byte into zero, which the next step can detect.
    const uint64_t quote = word ^ (ones * '"'), backslash = word ^ (ones * '\\');
    // Each term sets the top bit of a byte that needs care: a zero byte minus 1 gives 0xFF, a
    // newline 0x0A minus 0x20 gives 0xEA, and bytes from 0x80 up have it already. A borrow can
    // also mark the byte above a real hit, which does no harm, because the byte loop then finds
    // the exact spot.
    const uint64_t special = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | (word - ones * 0x20) | word;
    if (special & high) break;
    p += 8;
  }
  while (p < end && plain_table.plain[*p]) ++p;
  return p;
}

// Length of the well-formed UTF-8 sequence at `p` (lead byte >= 0x80), or 0.
size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  unsigned char c = p[0];
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only encode ASCII in two bytes; 0x80 to 0xBF are
  // continuation bytes and cannot lead.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // A lower second byte would be an overlong form of a code point below U+0800.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no encoded surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    // This bars overlong forms below U+10000, and the next line bars values above U+10FFFF.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<size_t>(end - p) < n) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  return n;
}

}  // namespace

std::string position_suffix(std::string_view text, size_t consumed) {
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < consumed && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format(" at line {} column {}", line, consumed - line_start);
}

void Reader::fail_at(size_t consumed, std::string_view message) const {
  throw WrenError::json(std::string(message) + position_suffix(text_, consumed));
}

void Reader::skip_ws() {
  while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
}

void Reader::enter() {
  // The bracket is not consumed yet, hence the + 1. Depth 128 passes and the 129th open container
  // fails.
  if (++depth_ > max_depth) fail_at(pos_ + 1, "recursion limit exceeded");
}

char Reader::peek_value() {
  skip_ws();
  if (pos_ >= text_.size()) fail("EOF while parsing a value");
  char c = text_[pos_];
  switch (c) {
    case '{': case '[': case '"': case 't': case 'f': case 'n': case '-':
      return c;
    default:
      if (is_digit(c)) return c;
      fail_at(pos_ + 1, "expected value");
  }
}

bool Reader::read_bool() {
  // substr is cut short at the end of the text, so a truncated literal just compares unequal. What
  // follows the literal is not looked at here; the next container call or finish rejects it.
  if (text_.substr(pos_, 4) == "true") {
    pos_ += 4;
    return true;
  }
  if (text_.substr(pos_, 5) == "false") {
    pos_ += 5;
    return false;
  }
  // Report at the first character that breaks the literal.
  std::string_view want = text_[pos_] == 't' ? "true" : "false";
  // "trux" matches three characters and fails at column 4, while "tru" at the end of the text is
  // reported as EOF.
  size_t i = 0;
  while (pos_ + i < text_.size() && i < want.size() && text_[pos_ + i] == want[i]) ++i;
  if (pos_ + i >= text_.size()) fail_at(text_.size(), "EOF while parsing a value");
  fail_at(pos_ + i + 1, "expected ident");
}

void Reader::read_null() {
  if (text_.substr(pos_, 4) == "null") {
    pos_ += 4;
    return;
  }
  size_t i = 0;
  std::string_view want = "null";
  while (pos_ + i < text_.size() && i < 4 && text_[pos_ + i] == want[i]) ++i;
  if (pos_ + i >= text_.size()) fail_at(text_.size(), "EOF while parsing a value");
  fail_at(pos_ + i + 1, "expected ident");
}

unsigned Reader::read_hex4() {
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= text_.size()) fail("EOF while parsing a string");
    // Consumed before it is checked, so the fault points at the bad digit itself.
    char c = text_[pos_++];
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
    else fail("invalid escape");
  }
  return v;
}

void Reader::read_escape(std::string& out) {
  // pos_ is just past the backslash.
  if (pos_ >= text_.size()) fail("EOF while parsing a string");
  char c = text_[pos_++];
  switch (c) {
    case '"': out += '"'; break;
    case '\\': out += '\\'; break;
    case '/': out += '/'; break;
    case 'b': out += '\b'; break;
    case 'f': out += '\f'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    case 'u': {
      uint32_t cp = read_hex4();
      if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone trailing surrogate in hex escape");
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        // A leading surrogate means nothing alone; the trailing half must follow at once as a
        // second escape.
        if (text_.substr(pos_, 2) != "\\u") fail("lone leading surrogate in hex escape");
        pos_ += 2;
        uint32_t low = read_hex4();
        if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape");
        // For D83D and DE00: 0x3D shifted by 10 is 0xF400, plus 0x200 and 0x10000 gives U+1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      }
      unicode::append_utf8(static_cast<char32_t>(cp), out);
      break;
    }
    default:
      fail("invalid escape");
  }
}

size_t Reader::raw_length(size_t from) const {
  // The closing quote is the first one not escaped: after an even run of backslashes.
  for (size_t at = from;; ++at) {
    at = text_.find('"', at);
    // An unterminated string counts to the end of the text; read_string reports the fault when it
    // gets there.
    if (at == std::string_view::npos) return text_.size() - from;
    size_t backslashes = 0;
    while (at - backslashes > from && text_[at - backslashes - 1] == '\\') ++backslashes;
    // An odd run means the quote itself is escaped. In a\"b" the quote at 2 is passed over and the
    // one at 4 ends the string, giving 4 for a content of 3 characters.
    if (backslashes % 2 == 0) return at - from;
  }
}

std::string_view Reader::read_string(std::string& scratch) {
  // pos_ is at the opening quote.
  ++pos_;
  const auto* base = reinterpret_cast<const unsigned char*>(text_.data());
  const auto* end = base + text_.size();
  // Start of the stretch not yet copied to scratch; until the first escape that is the whole
  // content.
  size_t start = pos_;
  bool copied = false;
  for (;;) {
    const unsigned char* p = plain_run_end(base + pos_, end);
    pos_ = static_cast<size_t>(p - base);
    if (p == end) fail("EOF while parsing a string");
    unsigned char c = *p;
    if (c == '"') {
      ++pos_;
      if (!copied) return text_.substr(start, pos_ - 1 - start);
      scratch.append(text_.data() + start, pos_ - 1 - start);
      // This view lasts only until scratch is changed or destroyed.
      return scratch;
    }
    if (c == '\\') {
      if (!copied) {
        scratch.clear();
        // An escape never decodes to more bytes than it takes in the text, so one reservation is
        // enough.
        scratch.reserve(raw_length(start));
        copied = true;
      }
      scratch.append(text_.data() + start, pos_ - start);
      ++pos_;
      read_escape(scratch);
      // The next stretch begins after the escape, whose decoded form is already in scratch.
      start = pos_;
      continue;
    }
    if (c < 0x20) fail_at(pos_ + 1, "control character (\\u0000-\\u001F) found while parsing a string");
    size_t n = utf8_sequence(p, end);
    if (n == 0) fail_at(pos_ + 1, "invalid unicode code point");
    // Well-formed multi-byte characters stay in the current stretch and are copied as they stand.
    pos_ += n;
  }
}

Number Reader::read_number() {
  size_t start = pos_;
  size_t n = text_.size();
  size_t p = pos_;
  if (p < n && text_[p] == '-') ++p;
  if (p >= n) fail_at(p, "EOF while parsing a value");
  if (text_[p] == '0') {
    ++p;
    // A leading zero must stand alone: "0" and "0.5" pass, "01" fails at its second character.
    if (p < n && is_digit(text_[p])) fail_at(p + 1, "invalid number");
  } else if (is_digit(text_[p])) {
    while (p < n && is_digit(text_[p])) ++p;
  } else {
    fail_at(p + 1, "invalid number");
  }
  bool integral = true;
  if (p < n && text_[p] == '.') {
    integral = false;
    ++p;
    if (p >= n) fail_at(p, "EOF while parsing a value");
    if (!is_digit(text_[p])) fail_at(p + 1, "invalid number");
    while (p < n && is_digit(text_[p])) ++p;
  }
  if (p < n && (text_[p] == 'e' || text_[p] == 'E')) {
    integral = false;
    ++p;
    if (p < n && (text_[p] == '+' || text_[p] == '-')) ++p;
    if (p >= n) fail_at(p, "EOF while parsing a value");
    if (!is_digit(text_[p])) fail_at(p + 1, "invalid number");
    while (p < n && is_digit(text_[p])) ++p;
  }
  // The cursor moves only once the grammar holds. A character after the number, as in "12x", is
  // left for the next call to judge.
  pos_ = p;
  return Number{text_.substr(start, p - start), integral};
}

double Reader::read_double() {
  Number num = read_number();
  double value = 0;
  auto [ptr, ec] = std::from_chars(num.text.data(), num.text.data() + num.text.size(), value);
  // from_chars gives the same code for too large and too small, so strtod tells them apart: 1e400
  // becomes infinity and fails, 1e-400 becomes 0. The copy supplies the terminating null strtod
  // needs.
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as (signed) zero; only overflow is out of range.
    value = std::strtod(std::string(num.text).c_str(), nullptr);
    if (std::isinf(value)) fail("number out of range");
  } else if (ec != std::errc() || ptr != num.text.data() + num.text.size()) {
    fail("invalid number");
  }
  return value;
}

uint64_t Reader::read_unsigned(uint64_t max, std::string_view type_name) {
  const char first = peek_value();
  if (first != '-' && !is_digit(first)) invalid_type(type_name);
  // A minus sign or leading zero skips the fast path, so read_number applies its rules.
  if (first != '-' && first != '0') {
    // The common case, read as it is scanned: up to 19 digits, which cannot overflow, ending
    // the number. Anything else goes the general way, which also words the faults.
    const size_t size = text_.size();
    const size_t limit = std::min(size, pos_ + 19);
    size_t p = pos_;
    uint64_t value = 0;
    while (p < limit && is_digit(text_[p])) value = value * 10 + static_cast<uint64_t>(text_[p++] - '0');
    // After 19 digits a further digit means the number is longer, so the 20-digit maximum
    // 18446744073709551615 takes the general way.
    const bool ends = p == size || !(is_digit(text_[p]) || text_[p] == '.' || text_[p] == 'e' || text_[p] == 'E');
    if (ends && value <= max) {
      // pos_ is set only on success; otherwise the general way scans again from the first digit.
      pos_ = p;
      return value;
    }
  }
  Number num = read_number();
  // The spelling decides, not the value: 1.0 and 1e3 are refused although both are whole.
  if (!num.integral) fail(fmt::format("invalid type: floating point `{}`, expected {}", num.text, type_name));
  // This refuses -0 as well.
  if (num.text[0] == '-') fail(fmt::format("invalid value: integer `{}`, expected {}", num.text, type_name));
  uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(num.text.data(), num.text.data() + num.text.size(), value);
  // A number too big for 64 bits and one merely above max get the same message.
  if (ec != std::errc() || value > max) {
    fail(fmt::format("invalid value: integer `{}`, expected {}", num.text, type_name));
  }
  return value;
}

int64_t Reader::read_signed(int64_t min, int64_t max, std::string_view type_name) {
  // peek_value runs first and skips white space, so text_[pos_] is the value's first character.
  if (peek_value() != '-' && !is_digit(text_[pos_])) invalid_type(type_name);
  Number num = read_number();
  if (!num.integral) fail(fmt::format("invalid type: floating point `{}`, expected {}", num.text, type_name));
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(num.text.data(), num.text.data() + num.text.size(), value);
  if (ec != std::errc() || value < min || value > max) {
    fail(fmt::format("invalid value: integer `{}`, expected {}", num.text, type_name));
  }
  return value;
}

void Reader::begin_object() {
  enter();
  ++pos_;
}

// Pass true for first only on the first call after begin_object; it decides whether a comma is
// required. Duplicate keys are handed out as they come.
bool Reader::next_member(bool first, std::string_view& key, std::string& scratch) {
  skip_ws();
  if (pos_ >= text_.size()) fail("EOF while parsing an object");
  char c = text_[pos_];
  if (c == '}') {
    ++pos_;
    // Undoes the enter of begin_object, so sibling containers do not add up towards the depth
    // limit.
    leave();
    return false;
  }
  if (!first) {
    if (c != ',') fail_at(pos_ + 1, "expected `,` or `}`");
    ++pos_;
    skip_ws();
    if (pos_ >= text_.size()) fail("EOF while parsing an object");
    c = text_[pos_];
    // In {"a":1,} the brace after the comma is caught here, since the check above accepts a brace
    // only where a comma could stand.
    if (c == '}') fail_at(pos_ + 1, "trailing comma");
  }
  if (c != '"') fail_at(pos_ + 1, "key must be a string");
  // The key may be a view into scratch, so use it before scratch is reused.
  key = read_string(scratch);
  skip_ws();
  if (pos_ >= text_.size()) fail("EOF while parsing an object");
  if (text_[pos_] != ':') fail_at(pos_ + 1, "expected `:`");
  ++pos_;
  return true;
}

void Reader::begin_array() {
  enter();
  ++pos_;
}

// Works like next_member without the key: the first call takes no comma, later ones need one, and
// the closing bracket lowers the depth.
bool Reader::next_element(bool first) {
  skip_ws();
  if (pos_ >= text_.size()) fail("EOF while parsing a list");
  char c = text_[pos_];
  if (c == ']') {
    ++pos_;
    leave();
    return false;
  }
  if (!first) {
    if (c != ',') fail_at(pos_ + 1, "expected `,` or `]`");
    ++pos_;
    skip_ws();
    if (pos_ >= text_.size()) fail("EOF while parsing a list");
    if (text_[pos_] == ']') fail_at(pos_ + 1, "trailing comma");
  }
  return true;
}

void Reader::skip_value() {
  // Each level of the recursion has its own scratch, and the depth limit in enter bounds how far
  // it goes.
  std::string scratch;
  switch (peek_value()) {
    case '{': {
      begin_object();
      std::string_view key;
      for (bool first = true; next_member(first, key, scratch); first = false) skip_value();
      break;
    }
    case '[':
      begin_array();
      for (bool first = true; next_element(first); first = false) skip_value();
      break;
    case '"':
      read_string(scratch);
      break;
    case 't': case 'f':
      read_bool();
      break;
    case 'n':
      read_null();
      break;
    default:
      read_number();
  }
}

void Reader::finish() {
  skip_ws();
  if (pos_ < text_.size()) fail_at(pos_ + 1, "trailing characters");
}

void Reader::invalid_type(std::string_view expected) {
  std::string found;
  std::string scratch;
  switch (peek_value()) {
    case '{': found = "map"; ++pos_; break;
    case '[': found = "sequence"; ++pos_; break;
    case '"': {
      std::string_view s = read_string(scratch);
      found = fmt::format("string \"{}\"", s);
      break;
    }
    case 't': case 'f':
      found = fmt::format("boolean `{}`", read_bool() ? "true" : "false");
      break;
    case 'n':
      read_null();
      found = "null";
      break;
    default: {
      Number num = read_number();
      found = fmt::format("{} `{}`", num.integral ? "integer" : "floating point", num.text);
    }
  }
  fail(fmt::format("invalid type: {}, expected {}", found, expected));
}

}  // namespace wren::json

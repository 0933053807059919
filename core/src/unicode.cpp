/*
 * Walks, trims, measures, re-cases and searches UTF-8 text held in string views. Callers step
 * through a text with a byte offset that decode moves forward, so one malformed byte costs one
 * U+FFFD and a scan still reaches the end. ASCII is settled by plain comparisons, and ICU is asked
 * about the rest, which goes through UTF-16 buffers for case mapping. Lower-casing goes character
 * by character, and LoweredFinder relies on that to search ASCII queries without building the
 * lowered text. No state is shared beyond what a LoweredFinder holds.
 */
#include "unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <cstring>

#include "error.hpp"

namespace wren::unicode {

// Needs i < text.size(), since the lead byte is read without a check; each loop here tests that
// first.
char32_t decode(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  size_t length = 0;
  char32_t value = 0;
  // Only the second byte's range depends on the lead. Narrowing it rejects overlong forms (E0 80),
  // surrogates (ED A0) and values past U+10FFFF (F4 90) without checking the finished value.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  // The order matters: the length tests come first so that byte(i + 1) is read only when the whole
  // sequence fits in the text.
  if (length == 0 || i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) {
    ++i;
    return 0xFFFD;
  }
  for (size_t k = 1; k < length; ++k) {
    if (k > 1 && (byte(i + k) < 0x80 || byte(i + k) > 0xBF)) {
      // Steps over the lead alone, so the bytes after it are decoded afresh: E2 82 41 gives
      // U+FFFD, U+FFFD, "A".
      ++i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  i += length;
  return value;
}

void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 becomes C3 (0xC0 | 0x03) and A9 (0x80 | 0x29).
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_isUAlphabetic(static_cast<UChar32>(c));
}

bool is_word_char(char32_t c) {
  if (c < 0x80) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  auto cp = static_cast<UChar32>(c);
  if (u_isUAlphabetic(cp)) return true;
  int8_t type = u_charType(cp);
  // These categories admit numbers that are not alphabetic, such as U+00BD, the one-half sign.
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string_view trim_start(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t next = i;
    if (!is_white_space(decode(text, next))) break;
    i = next;
  }
  return text.substr(i);
}

// Steps back over at most three continuation bytes, then decodes forward to confirm that the
// character ends exactly at `end`. For 61 C3 A9 and end 3 it answers 1. For 61 A9 and end 2 it
// backs up to 0, but "a" ends at 1, so the stray A9 stands alone at 1.
size_t previous_char_start(std::string_view text, size_t end) {
  size_t start = end - 1;
  for (size_t back = 0; back < 3 && start > 0 &&
                        (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80;
       ++back) {
    --start;
  }
  size_t probe = start;
  decode(text, probe);
  return probe == end ? start : end - 1;
}

std::string_view trim_end(std::string_view text) {
  size_t end = text.size();
  while (end > 0) {
    size_t start = previous_char_start(text, end);
    size_t probe = start;
    // An invalid byte decodes to U+FFFD, which is not white space, so trimming stops there.
    if (!is_white_space(decode(text, probe))) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

bool contains_white_space(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (is_white_space(decode(text, i))) return true;
  }
  return false;
}

void append_lower(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return;
  }
  // One character takes one UTF-16 unit, or two as a surrogate pair above U+FFFF.
  UChar source[2];
  int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, static_cast<UChar32>(c));
  // A single character has no casing context: this is the unconditional full mapping.
  UChar lowered[8];
  UErrorCode status = U_ZERO_ERROR;
  // The empty locale name selects ICU's root locale, so the result does not vary with the
  // machine's language settings.
  int32_t length = u_strToLower(lowered, 8, source, source_length, "", &status);
  if (U_FAILURE(status)) throw UnexpectedFailure("lower-casing a character failed");
  for (int32_t k = 0; k < length;) {
    UChar32 cp;
    U16_NEXT(lowered, k, length, cp);
    append_utf8(static_cast<char32_t>(cp), out);
  }
}

std::string lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // A run of ASCII is lowered in one sweep.
    size_t run = i;
    while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
    if (run > i) {
      size_t at = out.size();
      out.append(text.substr(i, run - i));
      // Folds just the bytes appended now; what stands before `at` is already lowered.
      for (size_t k = at; k < out.size(); ++k) {
        char c = out[k];
        out[k] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
      }
      i = run;
      continue;
    }
    append_lower(decode(text, i), out);
  }
  return out;
}

std::string upper(std::string_view text) {
  std::u16string source;
  source.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    UChar units[2];
    int32_t count = 0;
    auto c = static_cast<UChar32>(decode(text, i));  // the macro reads its argument twice
    U16_APPEND_UNSAFE(units, count, c);
    source.append(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(count));
  }
  const auto* from = reinterpret_cast<const UChar*>(source.data());
  auto length = static_cast<int32_t>(source.size());
  UErrorCode status = U_ZERO_ERROR;
  // With no buffer this call only measures: upper-casing can lengthen a text. ICU reports the
  // missing room as an error status, which must be reset before the real call, as ICU functions do
  // nothing when handed a failure.
  int32_t needed = u_strToUpper(nullptr, 0, from, length, "", &status);
  std::u16string upper(static_cast<size_t>(needed), u'\0');
  status = U_ZERO_ERROR;
  // The buffer has no room for a terminator; ICU flags that as a warning, which U_FAILURE does not
  // count.
  u_strToUpper(reinterpret_cast<UChar*>(upper.data()), needed, from, length, "", &status);
  if (U_FAILURE(status)) throw UnexpectedFailure("upper-casing a text failed");
  std::string out;
  out.reserve(upper.size());
  for (int32_t k = 0; k < needed;) {
    UChar32 cp;
    U16_NEXT(reinterpret_cast<const UChar*>(upper.data()), k, needed, cp);
    append_utf8(static_cast<char32_t>(cp), out);
  }
  return out;
}

namespace {

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Whether some character of `text` lowers to an ASCII byte although it is not ASCII itself.
bool has_non_ascii_lowering_to_ascii(std::string_view text) {
  // A plain byte search is enough, since C4 and E2 can only be lead bytes and never match inside
  // another character.
  return text.find("\xC4\xB0") != std::string_view::npos ||   // U+0130
         text.find("\xE2\x84\xAA") != std::string_view::npos;  // U+212A
}

}  // namespace

// The query is kept as given and never folded, so it must arrive lower-cased: "K" would match
// nothing.
LoweredFinder::LoweredFinder(std::string_view lowered_query) : query_(lowered_query) {
  for (char c : query_) ascii_ = ascii_ && static_cast<unsigned char>(c) < 0x80;
}

namespace {

bool is_lower_ascii_letter(uint8_t c) { return c >= 'a' && c <= 'z'; }

// Whether `query`, lower-cased ASCII, stands at `at` in the text with ASCII letters folded.
bool folded_at(std::string_view text, size_t at, std::string_view query) {
  // The caller guarantees that at + query.size() does not pass the end of the text.
  for (size_t j = 0; j < query.size(); ++j) {
    if (fold_ascii(text[at + j]) != query[j]) return false;
  }
  return true;
}

// Every other byte of a lower-cased text is either the same ASCII byte or part of a non-ASCII
// character, which an ASCII query never matches; so the query is sought in the text as it
// stands, ASCII letters folded. Sixteen places are tried at once by their first and last
// bytes, and only where both agree is the rest compared.
bool found_folded(std::string_view text, std::string_view query) {
  using Bytes = uint8_t __attribute__((vector_size(16)));
  constexpr size_t kWidth = sizeof(Bytes);
  const size_t length = query.size();
  const auto first = static_cast<uint8_t>(query.front());
  const auto last = static_cast<uint8_t>(query.back());
  // A letter's two cases differ in this bit alone, so setting it folds them together.
  const uint8_t first_case = is_lower_ascii_letter(first) ? 0x20 : 0;
  // For a non-letter the mask stays 0; setting the bit anyway would make "[" (0x5B) look like "{"
  // (0x7B).
  const uint8_t last_case = is_lower_ascii_letter(last) ? 0x20 : 0;
  size_t at = 0;
  // Both loads must stay inside the text. With a 3-byte query and 20 bytes of text, the block at 0
  // reads up to byte 17; the next would overrun, so places 16 and 17 are left to the loop below.
  for (; at + length - 1 + kWidth <= text.size(); at += kWidth) {
    Bytes starts, ends;
    std::memcpy(&starts, text.data() + at, kWidth);
    std::memcpy(&ends, text.data() + at + length - 1, kWidth);
    // Each comparison yields all ones or zero per byte, so both[k] is nonzero where a match may
    // start at at + k.
    const auto both = ((starts | first_case) == first) & ((ends | last_case) == last);
    uint64_t halves[2];
    std::memcpy(halves, &both, kWidth);
    if ((halves[0] | halves[1]) == 0) continue;
    for (size_t k = 0; k < kWidth; ++k) {
      if (both[k] != 0 && folded_at(text, at + k, query)) return true;
    }
  }
  for (; at + length <= text.size(); ++at) {
    if (folded_at(text, at, query)) return true;
  }
  return false;
}

}  // namespace

bool LoweredFinder::found_in(std::string_view text) const {
  // Must come first: found_folded takes the query's front and back, which an empty one lacks.
  if (query_.empty()) return true;
  if (!ascii_ || has_non_ascii_lowering_to_ascii(text)) return lower(text).find(query_) != std::string::npos;
  return found_folded(text, query_);
}

LoweredText lower_with_map(std::string_view text) {
  LoweredText result;
  lower_into(text, result);
  return result;
}

void lower_into(std::string_view text, LoweredText& result) {
  result.text.clear();
  result.source_offset.clear();
  result.text.reserve(text.size());
  result.source_offset.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size();) {
    // Taken before decoding moves `i`, so it still names the character's first byte.
    const auto start = static_cast<uint32_t>(i);
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      result.text += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
      ++i;
    } else {
      append_lower(decode(text, i), result.text);
    }
    // Gives every byte just produced the same source offset. U+0130 (two bytes) lowers to three,
    // so alone it maps as 0, 0, 0 and then the end entry 2.
    result.source_offset.resize(result.text.size(), start);
  }
  result.source_offset.push_back(static_cast<uint32_t>(text.size()));
}

std::string_view first_chars(std::string_view text, size_t count) {
  size_t i = 0;
  for (size_t n = 0; n < count && i < text.size(); ++n) decode(text, i);
  return text.substr(0, i);
}

std::string_view first_bytes_on_boundary(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t end = max_bytes;
  // A character that would end past the cut is left out whole.
  for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) {
    --end;
  }
  return text.substr(0, end);
}

}  // namespace wren::unicode

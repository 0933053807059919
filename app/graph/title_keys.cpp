/*
 * Turns a title into a key to compare by bytes, lower-cased or not. ASCII text skips ICU
 * altogether; other text is converted to UTF-16, composed and written back as UTF-8.
 */
#include "graph/title_keys.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace wren::app {

namespace {

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string composed(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  std::string out;
  // If ICU cannot supply or run the normalizer, the text is returned uncomposed, so the caller
  // still gets a key.
  if (U_FAILURE(status)) return text.toUTF8String(out);
  icu::UnicodeString normal = nfc->normalize(text, status);
  return U_FAILURE(status) ? text.toUTF8String(out) : normal.toUTF8String(out);
}

}  // namespace

std::string canonicalKey(std::string_view text) {
  // ASCII is already composed; titles are mostly ASCII and this runs for every label each frame.
  if (isAscii(text)) return std::string(text);
  return composed(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
}

std::string lowerCanonicalKey(std::string_view text) {
  if (isAscii(text)) {
    std::string lower(text);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
  }
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  return composed(unicode.toLower(icu::Locale::getRoot()));
}

}  // namespace wren::app

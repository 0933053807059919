/*
 * Cuts a snippet into three runs around a byte range, or returns it whole in `before` when the
 * range is empty, out of bounds or would split a visible character.
 */
#include "sidebar/highlighted_snippet.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>

namespace wren::app {

namespace {

// Whether both offsets fall between grapheme clusters of the UTF-8 text (offsets are native
// indexes of a UTF-8 UText, that is bytes).
bool onCharacterBoundaries(std::string_view text, uint32_t first, uint32_t second) {
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  // The guards close in reverse order, so the break iterator goes before the text it reads.
  std::unique_ptr<UText, decltype(&utext_close)> textGuard(utext, &utext_close);
  UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaksGuard(breaks, &ubrk_close);
  // ICU calls do nothing once status holds a failure, so one check covers both opens.
  if (U_FAILURE(status)) return false;
  ubrk_setUText(breaks, utext, &status);
  if (U_FAILURE(status)) return false;
  return ubrk_isBoundary(breaks, static_cast<int32_t>(first)) && ubrk_isBoundary(breaks, static_cast<int32_t>(second));
}

}  // namespace

SnippetRuns highlightedSnippet(std::string_view snippet, uint32_t matchStart, uint32_t matchEnd) {
  const SnippetRuns plain{std::string(snippet), {}, {}};
  if (matchEnd <= matchStart || matchEnd > snippet.size()) return plain;
  if (!onCharacterBoundaries(snippet, matchStart, matchEnd)) return plain;
  // For "one two" with 4 and 7 this gives "one ", "two" and an empty `after`.
  return {std::string(snippet.substr(0, matchStart)), std::string(snippet.substr(matchStart, matchEnd - matchStart)),
          std::string(snippet.substr(matchEnd))};
}

}  // namespace wren::app

#include "assistant/chat_naming.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <optional>
#include <string_view>

namespace wren::app {
namespace {

constexpr int kNameCharacters = 30;

// The byte length of the first `count` grapheme clusters, or none when the text has no more.
std::optional<size_t> prefixOfCharacters(std::string_view text, int count) {
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, nullptr, nullptr, 0, &status);
  std::optional<size_t> end;
  if (U_SUCCESS(status)) {
    ubrk_setUText(breaks, utext, &status);
    int32_t at = 0;
    for (int seen = 0; seen < count && at != UBRK_DONE; ++seen) at = ubrk_next(breaks);
    // Another boundary after the prefix: the text goes on.
    if (at != UBRK_DONE && ubrk_next(breaks) != UBRK_DONE) end = static_cast<size_t>(at);
  }
  if (breaks) ubrk_close(breaks);
  if (utext) utext_close(utext);
  return end;
}

}  // namespace

std::string chatSessionName(const std::vector<UIChatMessage>& messages) {
  std::string source = "New Chat";
  for (const auto& message : messages) {
    if (message.role == wrenfold_core::Role::user) {
      source = message.content;
      break;
    }
  }
  if (const auto cut = prefixOfCharacters(source, kNameCharacters)) return source.substr(0, *cut) + "...";
  return source;
}

}  // namespace wren::app

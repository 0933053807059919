#include "document/editor_text_binding.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <cstdlib>

namespace wren::app {

void EditorTextBinding::editorWrote(const std::string& text, const std::function<void(const std::string&)>& forward) {
  local_ = text;
  synced_ = true;
  if (forward) forward(text);
}

bool EditorTextBinding::editorEdited(const std::vector<TextEdit>& edits,
                                     const std::function<bool(const std::vector<TextEdit>&)>& forward) {
  // Before it is synced the view model's text is the editor's, and the edits go to it alone. A
  // refusal leaves the copy ahead: the whole text that follows replaces both.
  if (synced_ && !applyTextEdits(local_, edits)) return false;
  return forward(edits);
}

void EditorTextBinding::textUpdate(const std::string& text) {
  // The editor's own text coming back: counting a large note's characters twice per keystroke
  // would stall typing, and an equal text is kept either way.
  if (synced_ && text == local_) return;
  if (synced_) {
    const auto received = static_cast<long long>(count_(text));
    const auto held = static_cast<long long>(count_(local_));
    if (std::llabs(received - held) <= 50) return;
  }
  local_ = text;
  synced_ = true;
}

void EditorTextBinding::generationChanged(const std::string& viewModelText) {
  local_ = viewModelText;
  synced_ = true;
}

size_t characterCount(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, nullptr, nullptr, 0, &status);
  if (U_FAILURE(status)) {
    if (breaks) ubrk_close(breaks);
    if (utext) utext_close(utext);
    return text.size();
  }
  ubrk_setUText(breaks, utext, &status);
  size_t count = 0;
  for (int32_t at = ubrk_next(breaks); at != UBRK_DONE; at = ubrk_next(breaks)) ++count;
  ubrk_close(breaks);
  utext_close(utext);
  return count;
}

}  // namespace wren::app

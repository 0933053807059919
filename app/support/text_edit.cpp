/*
 * Checks all edits against a running size first, then applies them.
 */
#include "support/text_edit.hpp"

namespace wren::app {

bool applyTextEdits(std::string& text, const std::vector<TextEdit>& edits) {
  size_t size = text.size();
  for (const TextEdit& edit : edits) {
    // Subtracting avoids overflow in at + removed: with size 5 and at 3, removing 3 fails because
    // only 2 remain.
    if (edit.at > size || edit.removed > size - edit.at) return false;
    size = size - edit.removed + edit.text.size();
  }
  for (const TextEdit& edit : edits) text.replace(edit.at, edit.removed, edit.text);
  return true;
}

}  // namespace wren::app

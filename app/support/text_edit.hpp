// One replacement in a UTF-8 text, by byte offsets: how an edit typed into a large note travels
// through the window without copying the note.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace wren::app {

struct TextEdit {
  size_t at = 0;
  size_t removed = 0;
  std::string text;
  bool operator==(const TextEdit&) const = default;
};

// Applies `edits` one after the other, each to the text the ones before it left. False, and the
// text untouched, when one of them reaches past the end of that text.
bool applyTextEdits(std::string& text, const std::vector<TextEdit>& edits);

}  // namespace wren::app

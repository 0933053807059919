// The editor page's text as its host holds it, kept up to date from the page's edits. The page
// names places by UTF-16 offsets and the host's text is UTF-8: a place is found by walking from
// the nearest of the start, the end and the last edit, so a keystroke costs the distance from the
// previous one, not the size of the note.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/text_edit.hpp"

namespace wren::app {

// One edit as the page reports it: `length` UTF-16 units from `offset` become `text`.
struct PageEdit {
  size_t offset = 0;
  size_t length = 0;
  std::string text;
};

// UTF-16 units of a UTF-8 text.
size_t utf16Length(std::string_view text);

class PageText {
 public:
  explicit PageText(std::string text = {}) { assign(std::move(text)); }

  void assign(std::string text);
  const std::string& text() const { return text_; }
  // The text's length in UTF-16 units, as the page counts it.
  size_t units() const { return units_; }

  // Applies the page's edits in order and answers them by byte offsets. Nothing when one does
  // not fit the text (a place past its end or inside a character, or a text that is no UTF-8):
  // the text is then unknown until it is assigned again.
  std::optional<std::vector<TextEdit>> apply(const std::vector<PageEdit>& edits);

 private:
  struct Place {
    size_t units = 0;
    size_t bytes = 0;
  };
  std::optional<size_t> byteAt(size_t units) const;
  std::optional<size_t> walkForward(Place from, size_t units) const;
  std::optional<size_t> walkBack(Place from, size_t units) const;

  std::string text_;
  size_t units_ = 0;
  bool valid_ = true;
  Place lastEdit_;
};

}  // namespace wren::app

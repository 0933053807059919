/*
 * Edits the two buffers for early keys: HeldKeys keeps text for later, while TypedAhead also
 * returns the note with the same edit made at its beginning. The length of typed_ in bytes is the
 * caret, so the note passed in must still begin with typed_.
 */
#include "document/held_keys.hpp"

namespace wren::app {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Back to the first byte of the last UTF-8 character.
void dropLastCharacter(std::string& text) {
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.back());
    text.pop_back();
    // Continuation bytes look like 10xxxxxx: for "é" (C3 A9), A9 is dropped and the loop goes on,
    // then C3 is dropped and ends it.
    if ((byte & 0xC0) != 0x80) break;
  }
}

}  // namespace

void HeldKeys::backspace() { dropLastCharacter(held_); }

std::string HeldKeys::take() {
  std::string held;
  held.swap(held_);
  return held;
}

bool TypedAhead::editorShowsExactly(std::string_view note) {
  return note.find('\r') == std::string_view::npos && !note.starts_with(kByteOrderMark);
}

std::string TypedAhead::type(const std::string& note, std::string_view text) {
  std::string typed = note;
  typed.insert(typed_.size(), text);
  typed_ += text;
  return typed;
}

std::string TypedAhead::backspace(const std::string& note) {
  const size_t before = typed_.size();
  dropLastCharacter(typed_);
  std::string shortened = note;
  // With "né" typed before "Hi", before is 3 and typed_ shrinks to 1, so bytes 1 and 2 go and
  // "nHi" remains.
  shortened.erase(typed_.size(), before - typed_.size());
  return shortened;
}

std::string TypedAhead::take() {
  std::string typed;
  typed.swap(typed_);
  return typed;
}

}  // namespace wren::app

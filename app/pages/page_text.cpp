/*
 * Holds a UTF-8 text and its UTF-16 length and turns edits given in UTF-16 units into byte edits.
 * Each edit has its start found by byteAt, which picks the nearest known place and walks from it
 * one character at a time; the end is then walked to from that start. The walks rely on text that
 * passed validation in assign and on starting at a character boundary.
 */
#include "pages/page_text.hpp"

#include <glib.h>

namespace wren::app {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes in the character that this lead byte opens, tested from the highest range down: 0xE2 is
// below 0xF0 but not below 0xE0, so it gives 3.
size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Characters outside the Basic Multilingual Plane take two UTF-16 units.
size_t unitsOf(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }

size_t distance(size_t a, size_t b) { return a > b ? a - b : b - a; }

}  // namespace

// Counts lead bytes alone, so "é" (two bytes) adds 1 and a four-byte emoji adds 2.
size_t utf16Length(std::string_view text) {
  size_t units = 0;
  for (unsigned char byte : text) {
    if (!isContinuation(byte)) units += unitsOf(byte);
  }
  return units;
}

void PageText::assign(std::string text) {
  text_ = std::move(text);
  units_ = utf16Length(text_);
  // GLib's length-taking check also refuses a text with a NUL byte, so apply then answers nothing.
  valid_ = g_utf8_validate_len(text_.data(), text_.size(), nullptr);
  lastEdit_ = {};
}

std::optional<std::vector<TextEdit>> PageText::apply(const std::vector<PageEdit>& edits) {
  // Places in bytes that are no UTF-8 cannot be matched with the page's: it shows them replaced.
  if (!valid_) return std::nullopt;
  std::vector<TextEdit> applied;
  applied.reserve(edits.size());
  for (const PageEdit& edit : edits) {
    // Subtracting instead of adding keeps a huge length from wrapping: with 10 units, offset 8 and
    // length 3, 3 > 2 is refused.
    if (edit.offset > units_ || edit.length > units_ - edit.offset) return std::nullopt;
    const auto start = byteAt(edit.offset);
    if (!start) return std::nullopt;
    const auto end = walkForward({edit.offset, *start}, edit.offset + edit.length);
    if (!end) return std::nullopt;
    const size_t inserted = utf16Length(edit.text);
    text_.replace(*start, *end - *start, edit.text);
    units_ = units_ - edit.length + inserted;
    // The place just after the inserted text: "é" put in at unit 3, byte 3 leaves {4, 5}.
    lastEdit_ = {edit.offset + inserted, *start + edit.text.size()};
    applied.push_back({*start, *end - *start, edit.text});
  }
  return applied;
}

// With 1000 units and the last edit at 900, unit 10 is walked from the start and unit 990 back
// from the end. A tie keeps the last edit.
std::optional<size_t> PageText::byteAt(size_t units) const {
  const Place end{units_, text_.size()};
  Place from = lastEdit_;
  if (distance(units, 0) < distance(units, from.units)) from = {};
  if (distance(units, end.units) < distance(units, from.units)) from = end;
  return units >= from.units ? walkForward(from, units) : walkBack(from, units);
}

std::optional<size_t> PageText::walkForward(Place from, size_t units) const {
  while (from.units < units) {
    if (from.bytes >= text_.size()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text_[from.bytes]);
    from.units += unitsOf(lead);
    from.bytes += sequenceLength(lead);
  }
  // A target between the two units of one character is overstepped, so the counts differ and
  // nothing is returned.
  if (from.units != units || from.bytes > text_.size()) return std::nullopt;
  return from.bytes;
}

std::optional<size_t> PageText::walkBack(Place from, size_t units) const {
  while (from.units > units) {
    if (from.bytes == 0) return std::nullopt;
    --from.bytes;
    while (from.bytes > 0 && isContinuation(static_cast<unsigned char>(text_[from.bytes]))) --from.bytes;
    const size_t step = unitsOf(static_cast<unsigned char>(text_[from.bytes]));
    // Keeps the unsigned count from wrapping below zero.
    if (step > from.units) return std::nullopt;
    from.units -= step;
  }
  if (from.units != units) return std::nullopt;
  return from.bytes;
}

}  // namespace wren::app

// A styled text as a native text view holds it, seen by the code that keeps it highlighted: its
// characters, attributes over ranges and one delegate told of every edit. Offsets and lengths are
// UTF-16 code units, the unit of the core's highlighting; texts cross as UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/hex_color.hpp"

namespace wren::app {

struct TextRange {
  uint64_t location = 0;
  uint64_t length = 0;
  uint64_t end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

// What an edit changed, as a bit set.
enum TextEditedMask : unsigned { kEditedAttributes = 1u << 0, kEditedCharacters = 1u << 1 };

class TextStorageDelegate {
 public:
  virtual ~TextStorageDelegate() = default;
  // After an edit: `editedRange` is where the new characters stand, `changeInLength` how much
  // longer the text became (negative when shorter).
  virtual void textStorageDidProcessEditing(unsigned editedMask, TextRange editedRange, int64_t changeInLength) = 0;
};

// One highlight style's attributes: a foreground colour and a font, which starts from the base or
// the monospace font and asks for its bold and italic faces.
struct HighlightAttributes {
  Rgba foreground;
  bool monospace = false;
  bool bold = false;
  bool italic = false;
  bool operator==(const HighlightAttributes&) const = default;
};

class TextStorage {
 public:
  virtual ~TextStorage() = default;

  virtual uint64_t length() const = 0;
  virtual std::string text(TextRange range) const = 0;
  // Held weakly; an empty pointer clears it.
  virtual void setDelegate(std::weak_ptr<TextStorageDelegate> delegate) = 0;

  // Attribute changes between the two are one change to the text's views.
  virtual void beginEditing() = 0;
  virtual void endEditing() = 0;
  // Makes the platform's attributes for a style table, one per entry, in order; the storage
  // picks the fonts (keeping the unstyled one where the platform has no such face).
  virtual void setStyleAttributes(const std::vector<HighlightAttributes>& styles) = 0;
  // Replaces every attribute over `range` by those of style `style`, or by the base font alone.
  virtual void replaceAttributes(TextRange range, std::optional<size_t> style) = 0;
  // Marks `range` as a line of code ("isCodeBlock"), or takes the mark away.
  virtual void setCodeBlock(TextRange range, bool codeBlock) = 0;
};

}  // namespace wren::app

#include <gtest/gtest.h>

#include "document/held_keys.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace wren::app {
namespace {

TEST(HeldKeys, KeepsTextInOrderAndBackspaceRemovesWholeCharacters) {
  HeldKeys keys;
  keys.backspace();  // nothing held: nothing to remove
  keys.type("a");
  keys.type("\u00e9");
  keys.type("\U0001F600");
  keys.backspace();
  keys.type("\n");
  keys.type("b");
  EXPECT_FALSE(keys.empty());
  EXPECT_EQ(keys.take(), "a\u00e9\nb");
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(keys.take(), "");
}

// Typed ahead into a note, keys stand at its start in the order typed, and a backspace removes
// only what was typed, never the note's own text.
TEST(TypedAhead, TypesAtTheNotesStartAndBackspaceRemovesOnlyWhatWasTyped) {
  TypedAhead keys;
  std::string note = "# Note\n";
  note = keys.backspace(note);
  EXPECT_EQ(note, "# Note\n");
  for (std::string_view key : {"a", "\u00e9", "\U0001F600"}) note = keys.type(note, key);
  note = keys.backspace(note);
  note = keys.type(note, "\n");
  note = keys.type(note, "\t");
  EXPECT_EQ(note, "a\u00e9\n\t# Note\n");
  EXPECT_EQ(keys.typed(), "a\u00e9\n\t");
  for (int i = 0; i < 6; ++i) note = keys.backspace(note);
  EXPECT_EQ(note, "# Note\n");
  EXPECT_EQ(keys.typed(), "");
  note = keys.type(note, "b");
  EXPECT_EQ(keys.take(), "b");
  EXPECT_EQ(keys.typed(), "");
}

TEST(TypedAhead, OnlyANoteTheEditorShowsAsItStandsIsTypedInto) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"plain\nlines\n", true},
      {"tabs\tand \u2028 separators", true},
      {"windows\r\nline ends", false},
      {"an old\rMac line end", false},
      {"\xEF\xBB\xBF" "a byte-order mark", false},
      {"a mark \xEF\xBB\xBF inside", true},
  };
  for (const auto& [note, exact] : cases) EXPECT_EQ(TypedAhead::editorShowsExactly(note), exact) << note;
}

}  // namespace
}  // namespace wren::app

/*
 * Types characters of one, two and four UTF-8 bytes and erases the longest, so a backspace that
 * removed single bytes would show in the text taken.
 */
#include <gtest/gtest.h>

#include "document/held_keys.hpp"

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

}  // namespace
}  // namespace wren::app

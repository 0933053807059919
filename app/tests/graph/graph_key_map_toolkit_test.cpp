// GDK's key values and modifiers as the graph's keys: the keypad counts as the main keys,
// Shift-Tab arrives as ISO_Left_Tab, and Ctrl, Alt, Super or Meta make a press the window's.
#include <gtest/gtest.h>

#include "graph/gtk/graph_key_map.hpp"

namespace wren::app {
namespace {

// The key and the modifiers are reported apart. Right with Ctrl is still `right`, with `command`
// set, so the caller can tell such a press from a plain one. Tab with Shift and Meta stays `tab`;
// `backTab` comes from the ISO_Left_Tab key value.
TEST(GraphKeyMap, Table) {
  struct Case {
    guint keyval;
    GdkModifierType state;
    std::optional<GraphKey> key;
    // Rows that leave these out expect both to be false.
    bool shift = false, command = false;
  };
  // C++ does not convert an integer to this C enum by itself, hence the cast, also needed where
  // two masks are combined.
  const auto none = static_cast<GdkModifierType>(0);
  const Case cases[] = {
      {GDK_KEY_Right, none, GraphKey::right},
      {GDK_KEY_KP_Left, none, GraphKey::left},
      {GDK_KEY_Up, none, GraphKey::up},
      {GDK_KEY_KP_Down, none, GraphKey::down},
      {GDK_KEY_Tab, none, GraphKey::tab},
      {GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, GraphKey::backTab, true},
      {GDK_KEY_Home, none, GraphKey::home},
      {GDK_KEY_KP_End, none, GraphKey::end},
      {GDK_KEY_Return, none, GraphKey::enter},
      {GDK_KEY_KP_Enter, none, GraphKey::enter},
      {GDK_KEY_space, none, GraphKey::space},
      {GDK_KEY_Escape, none, GraphKey::escape},
      {GDK_KEY_Right, GDK_CONTROL_MASK, GraphKey::right, false, true},
      {GDK_KEY_Right, GDK_ALT_MASK, GraphKey::right, false, true},
      {GDK_KEY_Right, GDK_SUPER_MASK, GraphKey::right, false, true},
      {GDK_KEY_Tab, static_cast<GdkModifierType>(GDK_SHIFT_MASK | GDK_META_MASK), GraphKey::tab, true, true},
      {GDK_KEY_a, none, std::nullopt},
      {GDK_KEY_Page_Down, none, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto mapped = mapGraphKey(c.keyval, c.state);
    // Both sides must agree before either optional is read below.
    ASSERT_EQ(mapped.has_value(), c.key.has_value()) << gdk_keyval_name(c.keyval);
    // A row without a key ends here, as neither optional holds a value.
    if (!mapped) continue;
    EXPECT_EQ(mapped->key, *c.key) << gdk_keyval_name(c.keyval);
    EXPECT_EQ(mapped->modifiers.shift, c.shift) << gdk_keyval_name(c.keyval);
    EXPECT_EQ(mapped->modifiers.command, c.command) << gdk_keyval_name(c.keyval);
  }
}

}  // namespace
}  // namespace wren::app

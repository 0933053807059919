#include "graph/gtk/graph_key_map.hpp"

#include <iterator>

namespace wren::app {

namespace {

struct KeyRow {
  guint keyval;
  GraphKey key;
};

// Shift-Tab arrives as ISO_Left_Tab; the keypad's keys count as the main ones.
constexpr KeyRow kKeys[] = {
    {GDK_KEY_Right, GraphKey::right},     {GDK_KEY_KP_Right, GraphKey::right}, {GDK_KEY_Down, GraphKey::down},
    {GDK_KEY_KP_Down, GraphKey::down},    {GDK_KEY_Left, GraphKey::left},      {GDK_KEY_KP_Left, GraphKey::left},
    {GDK_KEY_Up, GraphKey::up},           {GDK_KEY_KP_Up, GraphKey::up},       {GDK_KEY_Tab, GraphKey::tab},
    {GDK_KEY_KP_Tab, GraphKey::tab},      {GDK_KEY_ISO_Left_Tab, GraphKey::backTab},
    {GDK_KEY_Home, GraphKey::home},       {GDK_KEY_KP_Home, GraphKey::home},   {GDK_KEY_End, GraphKey::end},
    {GDK_KEY_KP_End, GraphKey::end},      {GDK_KEY_Return, GraphKey::enter},   {GDK_KEY_KP_Enter, GraphKey::enter},
    {GDK_KEY_space, GraphKey::space},     {GDK_KEY_KP_Space, GraphKey::space}, {GDK_KEY_Escape, GraphKey::escape},
};

// Ctrl stands in for Command; Alt for Option; Super and Meta are the system's.
constexpr auto kCommandMask =
    static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK | GDK_META_MASK);

}  // namespace

std::optional<MappedKey> mapGraphKey(guint keyval, GdkModifierType state) {
  for (const auto& row : kKeys) {
    if (row.keyval == keyval) {
      return MappedKey{row.key, {(state & GDK_SHIFT_MASK) != 0, (state & kCommandMask) != 0}};
    }
  }
  return std::nullopt;
}

}  // namespace wren::app

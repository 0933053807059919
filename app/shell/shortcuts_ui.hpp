// The keyboard shortcuts window as GtkBuilder text, made from the action table: one group per
// menu area, one entry per key with the row's label, so the window lists exactly the keys bound.
#pragma once

#include <string>

#include "shell/action_table.hpp"

namespace wren::app {

// The object id of the window in the text.
inline constexpr const char* kShortcutsWindowId = "shortcuts";

std::string shortcutsWindowUi(const ActionTable& table = appActionTable());

}  // namespace wren::app

// The window commands of the sidebar, navigation and daily notes, as action-table rows.
#pragma once

#include <vector>

#include "shell/action_table.hpp"

namespace wren::app {

std::vector<ActionRow> sidebarActionRows();

}  // namespace wren::app

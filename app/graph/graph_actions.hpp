// The window command of the knowledge-graph panel, as an action-table row.
#pragma once

#include <vector>

#include "shell/action_table.hpp"

namespace wren::app {

std::vector<ActionRow> graphActionRows();

}  // namespace wren::app

// The history's rows of the window's one action table.
#pragma once

#include <vector>

#include "shell/action_table.hpp"

namespace wren::app {

std::vector<ActionRow> historyActionRows();

}  // namespace wren::app

// The reporting rows of the app's action table.
#pragma once

#include <vector>

#include "shell/action_table.hpp"

namespace wren::app {

std::vector<ActionRow> reportsActionRows();

}  // namespace wren::app

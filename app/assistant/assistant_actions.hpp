// The window commands of the assistant panel, as action-table rows.
#pragma once

#include <vector>

#include "shell/action_table.hpp"

namespace wren::app {

std::vector<ActionRow> assistantActionRows();

}  // namespace wren::app

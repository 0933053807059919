// The document's actions: new, open, open folder, save, save as, and format commands.
#pragma once

#include <vector>

#include "shell/action_table.hpp"

namespace wren::app {

std::vector<ActionRow> documentActionRows();

}  // namespace wren::app

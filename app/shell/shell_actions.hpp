// The shell's own actions: windows, quitting and the editor/preview view mode.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/action_table.hpp"
#include "shell/panel_state.hpp"

namespace wren::app {

std::vector<ActionRow> shellActionRows();

// The view mode's action target ("editor", "split", "preview") and back; any other value of the
// mode shows the editor alone, as "editor".
std::string viewModeTarget(int viewMode);
std::optional<int> viewModeFromTarget(const std::string& target);

}  // namespace wren::app

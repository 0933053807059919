// The "App Theme" picker's choices: System, the built-in themes, then (after a divider, only when
// there are any) the user's themes. A built-in named exactly "Light" or "Dark" stands for the plain
// light or dark choice; a user theme of either name is a named theme.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct ThemeChoice {
  std::string label;
  wrenfold_core::AppTheme theme;
  bool dividerBefore = false;  // the first user theme
};

std::vector<ThemeChoice> themeChoices(const std::vector<wrenfold_core::ThemeListing>& themes);
// Which choice shows `selected`; none when no choice stands for it.
std::optional<size_t> themeChoiceIndex(const std::vector<ThemeChoice>& choices, const wrenfold_core::AppTheme& selected);

}  // namespace wren::app

// What the window toolbar holds beside the view-mode switcher: the formatting menu's items and
// the buttons that show the panels and publish, each naming the window action it runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/panel_state.hpp"

namespace wren::app {

struct FormatMenuItem {
  std::string title;
  std::string iconName;
  std::string prefix;
  std::string suffix;
};

// The items in order; an empty section boundary stands between each group.
std::vector<std::vector<FormatMenuItem>> formatMenuSections();

struct ToolbarButton {
  std::string name;  // the widget name tests and accessibility tools find it by
  std::string label;
  std::string iconName;
  std::string tooltip;
  std::string action;  // "win.toggle-workspace"
  // The panel whose flag draws the button in the accent colour, if any.
  std::optional<PanelState::ActivePane> pane;
};

std::vector<ToolbarButton> toolbarButtons();

// Shown instead of a formatting control's own tooltip while the note is a drawing.
inline constexpr const char* kNotForSvgTooltip = "Not available for SVG files";

}  // namespace wren::app

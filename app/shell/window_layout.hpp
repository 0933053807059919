// How a window of a given width lays out its panels: in the row beside the editor at 700 points
// and more, floating over it below that.
#pragma once

#include <vector>

#include "shell/panel_state.hpp"

namespace wren::app {

struct PanelWidths {
  double assistant = 350;
  double graph = 280;
  double timeline = 300;
  double workspace = 240;
};

struct DividerBounds {
  double min;
  double max;
  bool inverted;
};

inline constexpr DividerBounds kWorkspaceDivider{200, 400, false};
inline constexpr DividerBounds kGraphDivider{220, 500, false};
inline constexpr DividerBounds kTimelineDivider{220, 500, false};
inline constexpr DividerBounds kAssistantDivider{220, 500, true};

struct PlacedPanel {
  PanelState::ActivePane pane;
  double width;
  bool withDivider;
};

struct LayoutPlan {
  bool narrow = false;
  // Wide layout: left panels in order, then the editor area, then the assistant.
  std::vector<PlacedPanel> leading;
  std::vector<PlacedPanel> trailing;
  // Narrow layout: overlays in stacking order, each min(0.85 × width, 320) wide.
  std::vector<PlacedPanel> floating;
};

LayoutPlan planLayout(double windowWidth, const PanelState& panels, const PanelWidths& widths);

}  // namespace wren::app

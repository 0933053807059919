// How a window of a given width lays out its panels: in the row beside the editor at 700 points
// and more, floating over it below that.
#pragma once

#include <vector>

#include "shell/panel_state.hpp"

namespace wren::app {

// Below this width a window is narrow: its panels float over the editor.
inline constexpr double kNarrowWindowWidth = 700;

// A divider's drag range; an inverted divider stands at its panel's leading edge.
struct DividerBounds {
  double min;
  double max;
  bool inverted;
};

enum class PanelSide { leading, trailing };

// A registered panel as the plan sees it: where it stands, how wide it is, whether it shows.
struct LayoutPanel {
  PanelState::ActivePane pane;
  PanelSide side;
  double width;
  bool shown;
};

struct PlacedPanel {
  PanelState::ActivePane pane;
  double width;
  bool withDivider;
};

struct LayoutPlan {
  bool narrow = false;
  // Wide layout: the leading panels in order, then the editor area, then the trailing ones.
  std::vector<PlacedPanel> leading;
  std::vector<PlacedPanel> trailing;
  // Narrow layout: overlays in stacking order, each min(0.85 × width, 320) wide.
  std::vector<PlacedPanel> floating;
};

// `panels` in registration order.
LayoutPlan planLayout(double windowWidth, const std::vector<LayoutPanel>& panels);

}  // namespace wren::app

/*
 * Sorts the shown panels into leading and trailing rows, or into one floating stack when the
 * window is narrow, keeping registration order within each side.
 */
#include "shell/window_layout.hpp"

#include <algorithm>

namespace wren::app {

LayoutPlan planLayout(double windowWidth, const std::vector<LayoutPanel>& panels) {
  LayoutPlan plan;
  plan.narrow = windowWidth < kNarrowWindowWidth;
  // A 300-point window gives 255; at 600 points, 85% would be 510, so the cap of 320 applies.
  const double floatingWidth = std::min(0.85 * windowWidth, 320.0);
  // Narrow: the leading panels float first, then the trailing ones over them.
  for (const PanelSide side : {PanelSide::leading, PanelSide::trailing}) {
    for (const auto& panel : panels) {
      if (!panel.shown || panel.side != side) continue;
      if (plan.narrow) {
        plan.floating.push_back({panel.pane, floatingWidth, false});
      } else {
        (side == PanelSide::leading ? plan.leading : plan.trailing).push_back({panel.pane, panel.width, true});
      }
    }
  }
  return plan;
}

}  // namespace wren::app

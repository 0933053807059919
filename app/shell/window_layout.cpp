#include "shell/window_layout.hpp"

#include <algorithm>

namespace wren::app {

LayoutPlan planLayout(double windowWidth, const PanelState& panels, const PanelWidths& widths) {
  using Pane = PanelState::ActivePane;
  LayoutPlan plan;
  plan.narrow = windowWidth < 700;
  const struct {
    Pane pane;
    bool shown;
    double width;
  } left[] = {{Pane::workspace, panels.showingWorkspace(), widths.workspace},
              {Pane::graph, panels.showingGraph(), widths.graph},
              {Pane::timeline, panels.showingTimeline(), widths.timeline}};
  if (plan.narrow) {
    const double floatingWidth = std::min(0.85 * windowWidth, 320.0);
    for (const auto& panel : left) {
      if (panel.shown) plan.floating.push_back({panel.pane, floatingWidth, false});
    }
    if (panels.isAiAssistantOpen()) plan.floating.push_back({Pane::aiAssistant, floatingWidth, false});
    return plan;
  }
  for (const auto& panel : left) {
    if (panel.shown) plan.leading.push_back({panel.pane, panel.width, true});
  }
  if (panels.isAiAssistantOpen()) plan.trailing.push_back({Pane::aiAssistant, widths.assistant, true});
  return plan;
}

}  // namespace wren::app

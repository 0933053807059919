/*
 * Holds a window's panel flags and view settings, announcing writes through `changed` after the
 * value is stored. Only toggle makes the left panels exclude one another; setShowing changes one
 * flag and leaves the rest.
 */
#include "shell/panel_state.hpp"

#include <algorithm>

namespace wren::app {

std::optional<PanelState::ActivePane> PanelState::paneFromRawValue(std::string_view raw) {
  if (raw == "workspace") return ActivePane::workspace;
  if (raw == "graph") return ActivePane::graph;
  if (raw == "timeline") return ActivePane::timeline;
  if (raw == "aiAssistant") return ActivePane::aiAssistant;
  return std::nullopt;
}

bool PanelState::showing(ActivePane pane) const {
  switch (pane) {
    case ActivePane::workspace: return showingWorkspace_;
    case ActivePane::graph: return showingGraph_;
    case ActivePane::timeline: return showingTimeline_;
    case ActivePane::aiAssistant: return isAiAssistantOpen_;
  }
  return false;
}

void PanelState::setShowing(ActivePane pane, bool value) {
  switch (pane) {
    case ActivePane::workspace: setShowingWorkspace(value); return;
    case ActivePane::graph: setShowingGraph(value); return;
    case ActivePane::timeline: setShowingTimeline(value); return;
    case ActivePane::aiAssistant: setAiAssistantOpen(value); return;
  }
}

void PanelState::toggle(ActivePane pane) {
  if (pane == ActivePane::aiAssistant) {
    setAiAssistantOpen(!isAiAssistantOpen_);
    return;
  }
  bool PanelState::*flags[] = {&PanelState::showingWorkspace_, &PanelState::showingGraph_,
                               &PanelState::showingTimeline_};
  // The assistant has returned above, so index 2 can only be the timeline.
  const int own = pane == ActivePane::workspace ? 0 : pane == ActivePane::graph ? 1 : 2;
  if (this->*flags[own]) {
    set(this->*flags[own], false);
    return;
  }
  set(this->*flags[own], true);
  // Opening sends three notices. With the workspace shown, toggling the graph first announces both
  // as shown, then the workspace and timeline as hidden.
  for (int i = 0; i < 3; ++i) {
    if (i != own) set(this->*flags[i], false);
  }
}

double dividerDragWidth(double dragStartWidth, double translation, double minWidth, double maxWidth, bool inverted) {
  const double dx = inverted ? -translation : translation;
  // From 250 within 200 to 300, a translation of 80 gives 300, and inverted gives 200. If the
  // bounds cross, minWidth wins.
  return std::max(minWidth, std::min(dragStartWidth + dx, maxWidth));
}

}  // namespace wren::app

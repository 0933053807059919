/*
 * Supplies a single row: the graph toggle, its menu place and shortcut.
 */
#include "graph/graph_actions.hpp"

namespace wren::app {

std::vector<ActionRow> graphActionRows() {
  return {{"win.toggle-graph", "Show Knowledge Graph", "menus/View/panels", {"<Shift><Control>k"}}};
}

}  // namespace wren::app

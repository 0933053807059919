// Adds the knowledge graph to a window: its data model, which follows the window's notes, the
// panel in the side pane's registry and the command that shows and hides it.
#pragma once

#include <memory>

#include "graph/graph_data_model.hpp"
#include "document/gtk/window_context.hpp"

namespace wren::app {

void installGraph(WindowContext& window);

}  // namespace wren::app

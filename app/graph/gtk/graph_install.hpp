// Adds the knowledge graph to a window: its data model, which follows the window's notes, the
// panel in the side pane's registry and the command that shows and hides it.
#pragma once

#include <memory>

#include "graph/graph_data_model.hpp"
#include "shell/gtk/window_context.hpp"

namespace wren::app {

std::shared_ptr<GraphDataModel> installGraph(WindowContext& window, const std::shared_ptr<EditorViewModel>& model,
                                             BackgroundServices services);

}  // namespace wren::app

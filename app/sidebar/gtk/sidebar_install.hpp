// Adds the workspace sidebar to a window: its panel in the leading pane, and the commands for
// the panel, back and forward, and today's note.
#pragma once

#include <memory>

#include "document/gtk/window_context.hpp"
#include "support/refresh_slot.hpp"

namespace wren::app {

class WorkspaceModel;

// What the window keeps of its sidebar (a part): the workspace model and its tie to the panel state.
struct InstalledSidebar {
  std::shared_ptr<WorkspaceModel> workspace;
  sigc::connection showOnOpen;
  ~InstalledSidebar() { showOnOpen.disconnect(); }
};

void installSidebar(WindowContext& window);

}  // namespace wren::app

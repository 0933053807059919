// The document's part of a window: New, Open, Open Folder, Save, Save As and the format command.
#pragma once

#include "document/gtk/window_context.hpp"

namespace wren::app {

void installDocument(WindowContext& window);

}  // namespace wren::app

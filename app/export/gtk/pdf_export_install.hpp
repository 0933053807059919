// The window's Export PDF command: the preview rendered off screen, then a chooser for where the
// PDF goes (offered only once there is a PDF), then the write.
#pragma once

#include <memory>

#include "export/pdf_export_model.hpp"
#include "document/gtk/window_context.hpp"

namespace wren::app {

// The export is the window's part.
void installPdfExport(WindowContext& window);

}  // namespace wren::app

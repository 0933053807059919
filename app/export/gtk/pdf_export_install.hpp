// The window's Export PDF command: the preview rendered off screen, then a chooser for where the
// PDF goes (offered only once there is a PDF), then the write.
#pragma once

#include <memory>

#include "export/pdf_export_model.hpp"
#include "shell/gtk/window_context.hpp"

namespace wren::app {

// `model` outlives the returned export, which the window keeps.
std::shared_ptr<PdfExportModel> installPdfExport(WindowContext& window, EditorViewModel& model, Scheduler& scheduler,
                                                 MainQueue& mainQueue);

}  // namespace wren::app

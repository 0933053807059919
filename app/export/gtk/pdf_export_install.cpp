#include "export/gtk/pdf_export_install.hpp"

#include "export/gtk/pdf_exporter.hpp"
#include "platform/gtk_dialogs.hpp"

namespace wren::app {

std::shared_ptr<PdfExportModel> installPdfExport(WindowContext& window, EditorViewModel& model, Scheduler& scheduler,
                                                 MainQueue& mainQueue) {
  auto pdf = PdfExportModel::create(model, mainQueue, webkitPdfRenderer(scheduler));
  std::weak_ptr<PdfExportModel> weak = pdf;
  window.actions.on("win.export-pdf", [weak] {
    if (auto pdf = weak.lock()) pdf->exportPdf();
  });
  // The chooser only names the file; the PDF is written after it closes.
  pdf->ready.connect([weak, &w = window.window] {
    chooseSavePath(w, "Export.pdf", [weak](std::optional<std::string> path) {
      auto pdf = weak.lock();
      if (pdf && path) pdf->save(*path);
    });
  });
  return pdf;
}

}  // namespace wren::app

#include "export/gtk/pdf_export_install.hpp"

#include "export/gtk/pdf_exporter.hpp"
#include "platform/gtk_dialogs.hpp"

namespace wren::app {

void installPdfExport(WindowContext& window) {
  auto pdf = PdfExportModel::create(*window.document, window.main, webkitPdfRenderer(window.scheduler));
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
  window.parts.add(std::move(pdf));
}

}  // namespace wren::app

#include "export/pdf_export_model.hpp"

#include <system_error>

#include "support/atomic_file.hpp"
#include "support/logger.hpp"

namespace wren::app {

std::shared_ptr<PdfExportModel> PdfExportModel::create(EditorViewModel& document, MainQueue& mainQueue,
                                                       PdfRenderer renderer) {
  return std::shared_ptr<PdfExportModel>(new PdfExportModel(document, mainQueue, std::move(renderer)));
}

void PdfExportModel::exportPdf() {
  if (document_.documentKind() != wrenfold_core::DocumentKind::markdown || exporting_) return;
  exporting_ = true;
  // The PDF shows the note as it stands: a preview still catching up with the last keys is
  // waited for.
  std::weak_ptr<PdfExportModel> weak = weak_from_this();
  document_.whenPreviewCurrent([weak] {
    if (auto self = weak.lock()) self->renderPreview();
  });
}

void PdfExportModel::renderPreview() {
  // The note became a drawing while its preview caught up: there is nothing to export.
  if (document_.documentKind() != wrenfold_core::DocumentKind::markdown) {
    exporting_ = false;
    return;
  }
  PdfPage page{document_.previewHtml(), document_.appearance().fontSize(), std::nullopt};
  if (const auto& path = document_.documentPath()) page.documentDirectory = std::filesystem::path(*path).parent_path();
  std::weak_ptr<PdfExportModel> weak = weak_from_this();
  auto rendering = renderer_(page, [weak](PdfResult result) {
    if (auto self = weak.lock()) self->finished(std::move(result));
  });
  // A rendering that failed at once has answered already.
  if (exporting_) {
    rendering_ = std::move(rendering);
  } else {
    releaseLater(std::move(rendering));
  }
}

void PdfExportModel::finished(PdfResult result) {
  exporting_ = false;
  releaseLater(std::move(rendering_));
  if (!result.ok()) {
    Log::editor.error("Failed to export PDF: " + result.error);
    document_.alert.emit("PDF Export Failed", result.error);
    return;
  }
  // No chooser is offered for nothing: an empty file is not a PDF.
  if (result.bytes.empty()) {
    Log::editor.error("Failed to export PDF: the page gave no PDF data");
    document_.alert.emit("PDF Export Failed", "The preview could not be turned into a PDF.");
    return;
  }
  pendingPdfData_ = std::move(result.bytes);
  ready.emit();
}

bool PdfExportModel::save(const std::string& path) {
  if (!pendingPdfData_) return false;
  try {
    writeFileAtomically(path, *pendingPdfData_);
    return true;
  } catch (const std::system_error& error) {
    Log::editor.error("Failed to write the exported PDF: " + std::string(error.what()));
    document_.alert.emit("Export Failed", error.what());
    return false;
  }
}

void PdfExportModel::releaseLater(std::unique_ptr<PdfRendering> rendering) {
  if (!rendering) return;
  std::shared_ptr<PdfRendering> held(std::move(rendering));
  mainQueue_.post([held] {});
}

}  // namespace wren::app

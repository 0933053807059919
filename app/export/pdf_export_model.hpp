// A window's PDF export: the preview body of the note's current text (a render still on its way
// is waited for), at the reader's font size and with the note's folder as the base of its links
// and images, rendered off screen into a PDF; the finished PDF waits for the window to ask where
// it goes, and is only written once a path is chosen.
#pragma once

#include <sigc++/sigc++.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document/editor_view_model.hpp"
#include "export/pdf_capture.hpp"
#include "support/main_queue.hpp"

namespace wren::app {

struct PdfPage {
  std::string bodyHtml;
  double fontSize = 14.0;
  // Base of the body's relative links and images; none for an untitled note.
  std::optional<std::filesystem::path> documentDirectory;
};

// A rendering in progress; it ends with its object.
class PdfRendering {
 public:
  virtual ~PdfRendering() = default;
};
// Starts rendering `page`; `done` runs once, on the main thread, unless the rendering is
// destroyed first.
using PdfRenderer = std::function<std::unique_ptr<PdfRendering>(const PdfPage& page, PdfDone done)>;

class PdfExportModel : public std::enable_shared_from_this<PdfExportModel> {
 public:
  // `document` outlives this model (both belong to one window).
  static std::shared_ptr<PdfExportModel> create(EditorViewModel& document, MainQueue& mainQueue, PdfRenderer renderer);

  // Nothing for an SVG document, or while an export is already running (or waiting for the
  // preview).
  void exportPdf();
  bool exporting() const { return exporting_; }
  const std::optional<std::string>& pendingPdfData() const { return pendingPdfData_; }
  // Writes the finished PDF to `path`, replacing what is there whole; a failure raises an alert.
  // Whether it was written.
  bool save(const std::string& path);

  // A finished PDF waits in pendingPdfData(): the window asks where it goes. Never emitted
  // without data.
  sigc::signal<void()> ready;

 private:
  PdfExportModel(EditorViewModel& document, MainQueue& mainQueue, PdfRenderer renderer)
      : document_(document), mainQueue_(mainQueue), renderer_(std::move(renderer)) {}
  // The preview is current: its body goes to the renderer.
  void renderPreview();
  void finished(PdfResult result);
  // A rendering that has answered ends on the next turn: its answer may come from inside it.
  void releaseLater(std::unique_ptr<PdfRendering> rendering);

  EditorViewModel& document_;
  MainQueue& mainQueue_;
  PdfRenderer renderer_;
  bool exporting_ = false;
  std::unique_ptr<PdfRendering> rendering_;
  std::optional<std::string> pendingPdfData_;
};

}  // namespace wren::app

#include "export/pdf_capture.hpp"

namespace wren::app {

PdfCapture::PdfCapture(Scheduler& scheduler, std::function<void(PdfDone)> createPdf, PdfDone done)
    : scheduler_(scheduler), createPdf_(std::move(createPdf)), done_(std::move(done)) {}

void PdfCapture::pageLoaded() {
  if (fallback_.pending() || requested_ || !done_) return;
  fallback_ = scheduler_.schedule(kPdfFallbackDelay, [this] { requestPdf(); });
}

void PdfCapture::loadFailed(const std::string& error) {
  if (!done_) return;
  fallback_.cancel();
  // Taken out first: whatever the receiver does, it is told only once.
  auto done = std::move(done_);
  done_ = nullptr;
  done({{}, error.empty() ? "The page could not be loaded." : error});
}

void PdfCapture::requestPdf() {
  // After a load failure there is nobody left to hand a PDF to.
  if (requested_ || !done_) return;
  requested_ = true;
  fallback_.cancel();
  auto done = std::move(done_);
  done_ = nullptr;
  createPdf_(std::move(done));
}

}  // namespace wren::app

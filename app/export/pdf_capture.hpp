// One PDF taken of a page that renders itself: the PDF is asked for once, when the page says it
// is fit to print or five seconds after its load finished, whichever comes first (a page that
// never says so is still exported as far as it got). The five seconds start at the end of the
// load, not at the export: a busy machine can take longer than that to load the page's scripts,
// and a PDF taken before then has no pages. A page that fails to load reports its error instead,
// once.
#pragma once

#include <functional>
#include <string>

#include "support/scheduler.hpp"

namespace wren::app {

// PDF bytes, or the reason there are none.
struct PdfResult {
  std::string bytes;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};
using PdfDone = std::function<void(PdfResult)>;

inline constexpr Millis kPdfFallbackDelay{5000};

class PdfCapture {
 public:
  // `createPdf` runs at most once and is handed `done`; the fallback timer ends with this object.
  PdfCapture(Scheduler& scheduler, std::function<void(PdfDone)> createPdf, PdfDone done);

  // The page's document has loaded: the fallback is armed (once).
  void pageLoaded();
  // The page has rendered all it shows, with its fonts.
  void pageReady() { requestPdf(); }
  void loadFailed(const std::string& error);
  bool pdfRequested() const { return requested_; }

 private:
  void requestPdf();

  Scheduler& scheduler_;
  std::function<void(PdfDone)> createPdf_;
  PdfDone done_;
  bool requested_ = false;
  TimerHandle fallback_;
};

}  // namespace wren::app

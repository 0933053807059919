// One PDF taken of a page that renders itself: the PDF is asked for once, when the page says it
// has finished rendering or five seconds after its load finished, whichever comes first (a page
// that never says so is still exported as far as it got). The five seconds start at the end of the
// load, not at the export: a busy machine can take longer than that to load the page's scripts,
// and a PDF taken before then has no pages. A page that fails to load reports its error instead,
// once.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "support/scheduler.hpp"

namespace wren::app {

// PDF bytes, or the reason there are none.
struct PdfResult {
  std::string bytes;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};
using PdfDone = std::function<void(PdfResult)>;

// The line the preview page logs once its body is rendered.
inline constexpr std::string_view kRenderCompleteMessage = "RENDER_COMPLETE";
inline constexpr Millis kPdfFallbackDelay{5000};

class PdfCapture {
 public:
  // `createPdf` runs at most once and is handed `done`; the fallback timer ends with this object.
  PdfCapture(Scheduler& scheduler, std::function<void(PdfDone)> createPdf, PdfDone done);

  // The page's document has loaded: the fallback is armed (once).
  void pageLoaded();
  // A line the page logged; only the render-complete line counts.
  void pageLogged(std::string_view line);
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

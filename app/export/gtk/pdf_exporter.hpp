// The PDF of a preview body: the preview page the core builds, laid out as one scrolling
// document in a web view that is never put on screen, printed to a PDF file through WebKit's
// print operation once the page says it is fit to print (or after the fallback), and
// handed back as bytes.
#pragma once

#include <webkit/webkit.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "export/pdf_capture.hpp"
#include "export/pdf_export_model.hpp"
#include "pages/gtk/page_host.hpp"

namespace wren::app {

class PdfExporter : public PdfRendering {
 public:
  PdfExporter(const PdfPage& page, Scheduler& scheduler, PdfDone done);
  ~PdfExporter() override;

  WebKitWebView* webView() const { return host_.view(); }

 private:
  void pageLoaded();
  void print(PdfDone done);
  void printFinished();
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self);

  std::optional<std::filesystem::path> documentDirectory_;
  PageHost host_;
  PdfCapture capture_;
  WebKitPrintOperation* print_ = nullptr;
  std::filesystem::path output_;
  std::string printError_;
  PdfDone printDone_;
  // Page answers arriving after this exporter has gone find it expired.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Makes a PdfExporter per export, for PdfExportModel.
PdfRenderer webkitPdfRenderer(Scheduler& scheduler);

}  // namespace wren::app

#include "export/gtk/pdf_exporter.hpp"

#include <unistd.h>

#include <system_error>

#include "pages/gtk/webkit_hosting.hpp"
#include "support/atomic_file.hpp"
#include "support/web_resources.hpp"

namespace wren::app {

namespace {

std::string builtPage(const PdfPage& page) {
  // The page scrolls as a whole, so all of the note is laid out rather than one clipped screen.
  static const std::string bridge = loadBridgeScript("preview").value_or("");
  return wrenfold_core::buildPreviewHtml({page.bodyHtml, page.fontSize, false,
                                          wrenfold_core::PreviewScrollMode::document, "wren-bundle:///", bridge, ""});
}

// A fresh file for the print operation to write into; empty when none could be made.
std::filesystem::path temporaryPdfPath() {
  char* name = nullptr;
  const int fd = g_file_open_tmp("wrenfold-export-XXXXXX.pdf", &name, nullptr);
  if (fd < 0) return {};
  close(fd);
  std::filesystem::path path(name);
  g_free(name);
  return path;
}

}  // namespace

PdfExporter::PdfExporter(const PdfPage& page, Scheduler& scheduler, PdfDone done)
    : documentDirectory_(page.documentDirectory),
      // The page only renders and prints: it needs none of the preview's handlers.
      host_(PageProcess::preview, {}),
      capture_(scheduler, [this](PdfDone printDone) { print(std::move(printDone)); }, std::move(done)) {
  WebKitWebView* view = host_.view();
  // Nothing opens outside the app from a page that is only being printed.
  applyLinkPolicy(view, [](const std::string&) {});
  host_.serveSchemes([this] { return documentDirectory_; });
  g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_FINISHED) static_cast<PdfExporter*>(self)->pageLoaded();
                   }),
                   this);
  gtk_widget_set_size_request(GTK_WIDGET(view), 794, 1123);
  host_.loadHtml(builtPage(page), documentDirectory_ ? "wren-asset:///" : webResourcesBaseUrl());
}

PdfExporter::~PdfExporter() {
  g_signal_handlers_disconnect_by_data(host_.view(), this);
  if (print_) {
    g_signal_handlers_disconnect_by_data(print_, this);
    g_object_unref(print_);
  }
  if (!output_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(output_, ignored);
  }
}

// The page says when it is fit to print: its body rendered, its diagrams drawn and its fonts
// arrived, however long a busy machine takes. A page that cannot say so is left to the fallback.
void PdfExporter::pageLoaded() {
  capture_.pageLoaded();
  host_.awaitForResult("return window.__wrenPrintReady ? await window.__wrenPrintReady() : false;",
                       [this, alive = std::weak_ptr<bool>(alive_)](JSCValue* ready) {
                         if (alive.lock() && ready && jsc_value_to_boolean(ready)) capture_.pageReady();
                       });
}

gboolean PdfExporter::onLoadFailed(WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer self) {
  static_cast<PdfExporter*>(self)->capture_.loadFailed(error ? error->message : "");
  return FALSE;
}

void PdfExporter::print(PdfDone done) {
  output_ = temporaryPdfPath();
  if (output_.empty()) {
    done({{}, "No temporary file could be made for the PDF."});
    return;
  }
  printDone_ = std::move(done);
  print_ = webkit_print_operation_new(host_.view());
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gchar* uri = g_filename_to_uri(output_.c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  webkit_print_operation_set_print_settings(print_, settings);
  g_object_unref(settings);
  g_signal_connect(print_, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer self) {
                     static_cast<PdfExporter*>(self)->printError_ = error ? error->message : "Printing failed.";
                   }),
                   this);
  // "finished" follows "failed" too: the outcome is told once, from here.
  g_signal_connect(print_, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer self) {
                     static_cast<PdfExporter*>(self)->printFinished();
                   }),
                   this);
  webkit_print_operation_print(print_);
}

void PdfExporter::printFinished() {
  if (!printDone_) return;
  auto done = std::move(printDone_);
  printDone_ = nullptr;
  if (!printError_.empty()) {
    done({{}, printError_});
    return;
  }
  auto bytes = readWholeFile(output_);
  if (!bytes) {
    done({{}, "The printed PDF could not be read back."});
    return;
  }
  done({std::move(*bytes), {}});
}

PdfRenderer webkitPdfRenderer(Scheduler& scheduler) {
  return [&scheduler](const PdfPage& page, PdfDone done) -> std::unique_ptr<PdfRendering> {
    return std::make_unique<PdfExporter>(page, scheduler, std::move(done));
  };
}

}  // namespace wren::app

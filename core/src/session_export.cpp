// HTML export of the open document: one standalone page written whole to the chosen path.
#include "document_title.hpp"
#include "file_io.hpp"
#include "lib.hpp"
#include "log.hpp"
#include "pages/export_page.hpp"
#include "session.hpp"

namespace wren::session {

void DocumentSession::export_html(const std::string& destination_path) {
  log::logger("session")->info("Exporting HTML to: {}", destination_path);
  auto citations = citation_context(*app_);
  auto& renderer = app_->services.renderer;
  if (!renderer) throw UnexpectedFailure("rendering: not available");
  // The lock is held through the write, so an edit or save of this window waits for the export.
  with_document([&](DocumentState& doc) {
    const citations::Bibliography* bibliography = citations.bibliography ? &*citations.bibliography : nullptr;
    std::string body = renderer->markdown_to_html(doc.content, markdown_pipeline::RenderTarget::Export, bibliography,
                                                  bibliography ? std::optional(citations.style) : std::nullopt);
    file_io::write_document(destination_path,
                            pages::build_export_page(document::document_title(doc.file_path), body));
  });
}

}  // namespace wren::session

// The facade's rendering: Markdown to preview HTML with the loaded bibliography, SVG documents,
// and the user's CSS snippets.
#include <filesystem>

#include "lib.hpp"
#include "pages/preview.hpp"
#include "path_util.hpp"

namespace wren {
namespace {

services::MarkdownRenderer& renderer(AppState& app) {
  if (!app.services.renderer) throw UnexpectedFailure("rendering: not available");
  return *app.services.renderer;
}

}  // namespace

std::string WrenCore::convert_and_sanitize(const std::string& markdown) const {
  auto& render = renderer(*app_);
  // Held to the end, so renderings run one at a time and never see the bibliography replaced.
  auto bibliography = app_->bibliography.lock();
  if (!*bibliography) return render.markdown_to_html(markdown, markdown_pipeline::RenderTarget::Preview, nullptr,
                                                     std::nullopt);
  return render.markdown_to_html(markdown, markdown_pipeline::RenderTarget::Preview, &**bibliography,
                                 current_citation_style(*app_));
}

std::string WrenCore::render_preview_body(const std::string& content, DocumentKind kind) const {
  if (kind == DocumentKind::Svg) return renderer(*app_).render_svg_document(content);
  return convert_and_sanitize(content);
}

std::string WrenCore::preview_snippet_css() const {
  return preview::load_snippet_css(path_util::lossy_utf8((std::filesystem::path(app_->data_dir) / "snippets").native()));
}

}  // namespace wren

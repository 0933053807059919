/*
 * Picks the HTML body of the preview: the whole rendered document, or just the diagram or formula
 * under the caret. previewBody decides by searching the rendered HTML through hasViewableElements,
 * and activeBlockPreviewHtml then wraps the block's escaped source in a div, or gives a fixed hint
 * when there is no block. No state is kept between calls.
 */
#include "pages/active_block.hpp"

#include "support/markup_escape.hpp"

namespace wren::app {

namespace {

constexpr std::string_view kPlaceholder =
    "<div style=\"display: flex; flex-direction: column; align-items: center; justify-content: center; "
    "height: 80vh; text-align: center; padding: 2rem; font-family: -apple-system, sans-serif;\">\n"
    "    <svg width=\"28\" height=\"28\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" "
    "stroke-width=\"1.5\" opacity=\"0.4\" style=\"margin-bottom: 8px;\">\n"
    "        <rect width=\"18\" height=\"18\" x=\"3\" y=\"3\" rx=\"2\" ry=\"2\"/>\n"
    "        <path d=\"M3 9h18\"/>\n"
    "    </svg>\n"
    "    <p style=\"margin: 0 0 4px 0; font-size: 13px; font-weight: 600;\">Diagram & Formula Preview</p>\n"
    "    <p style=\"margin: 0; font-size: 11px; line-height: 1.4; max-width: 240px; opacity: 0.5;\">Place "
    "your cursor inside a Mermaid or Math block to preview it here.</p>\n"
    "</div>";

}  // namespace

// The type must match exactly: "Mermaid" or an unknown type ends at the placeholder, as an absent
// block does.
std::string activeBlockPreviewHtml(const std::optional<ActiveBlock>& block) {
  if (!block) return std::string(kPlaceholder);
  if (block->type == "mermaid") return "<div class=\"mermaid\">" + markupEscaped(block->content, false) + "</div>";
  if (block->type == "math") return "<div class=\"math-block\">" + markupEscaped(block->content, true) + "</div>";
  if (block->type == "inline-math") {
    return "<div class=\"math-block\" style=\"text-align: center; font-size: 1.4em; margin-top: 4rem;\">"
           "<span class=\"math-inline\">" +
           markupEscaped(block->content, true) + "</span></div>";
  }
  return std::string(kPlaceholder);
}

// A plain text search that includes the closing quote, so class="math-block wide" would not count.
bool hasViewableElements(std::string_view html) {
  return html.find("class=\"language-mermaid\"") != std::string_view::npos ||
         html.find("class=\"math-block\"") != std::string_view::npos ||
         html.find("class=\"math-inline\"") != std::string_view::npos;
}

// If the document holds a diagram but `block` is empty, the result is the placeholder, not the
// document.
std::string previewBody(const std::string& documentHtml, const std::optional<ActiveBlock>& block, bool previewOnly) {
  if (previewOnly || !hasViewableElements(documentHtml)) return documentHtml;
  return activeBlockPreviewHtml(block);
}

}  // namespace wren::app

/*
 * Pins the HTML that the preview beside the editor shows for the block under the caret, and the
 * choice between that and the whole rendered document. activeBlockPreviewHtml turns an optional
 * block into markup, hasViewableElements looks for diagram or formula markup in rendered HTML, and
 * previewBody picks the body to show. Block markup is compared as whole strings, so even a changed
 * space fails.
 */
#include <gtest/gtest.h>

#include "pages/active_block.hpp"

namespace wren::app {
namespace {

TEST(ActiveBlockPreview, ExactBytes) {
  const std::string placeholder = activeBlockPreviewHtml(std::nullopt);
  EXPECT_TRUE(placeholder.starts_with("<div style=\"display: flex; flex-direction: column;"));
  EXPECT_TRUE(placeholder.ends_with("</p>\n</div>"));
  EXPECT_EQ(std::count(placeholder.begin(), placeholder.end(), '\n'), 7);
  EXPECT_NE(placeholder.find(">Diagram & Formula Preview</p>"), std::string::npos);
  EXPECT_NE(placeholder.find("\n        <path d=\"M3 9h18\"/>\n    </svg>\n"), std::string::npos);

  // Mermaid content keeps its quotes and has only the ampersand and angle brackets escaped, while
  // block math escapes quotes too. Input that already looks escaped is escaped once more. An
  // unknown type gets the placeholder, and types match by exact case, so "Mermaid" is unknown.
  struct Case {
    std::optional<ActiveBlock> block;
    std::string expected;
  } cases[] = {
      {ActiveBlock{"mermaid", "A-->B & \"q\" 'a' <b>"},
       "<div class=\"mermaid\">A--&gt;B &amp; \"q\" 'a' &lt;b&gt;</div>"},
      {ActiveBlock{"math", "a<b & \"c\" 'd' &amp;"},
       "<div class=\"math-block\">a&lt;b &amp; &quot;c&quot; &#39;d&#39; &amp;amp;</div>"},
      {ActiveBlock{"inline-math", "x>1"},
       "<div class=\"math-block\" style=\"text-align: center; font-size: 1.4em; margin-top: 4rem;\">"
       "<span class=\"math-inline\">x&gt;1</span></div>"},
      {ActiveBlock{"code", "x"}, placeholder},
      {ActiveBlock{"Mermaid", "x"}, placeholder},
  };
  for (const auto& c : cases) EXPECT_EQ(activeBlockPreviewHtml(c.block), c.expected) << c.block->type;
}

TEST(ActiveBlockPreview, ViewableElements) {
  EXPECT_TRUE(hasViewableElements("<pre><code class=\"language-mermaid\">"));
  EXPECT_TRUE(hasViewableElements("<div class=\"math-block\">"));
  EXPECT_TRUE(hasViewableElements("<span class=\"math-inline\">"));
  EXPECT_FALSE(hasViewableElements("<p class=\"math\">x</p>"));
}

// The block preview needs both a document with viewable elements and previewOnly off; failing
// either, the document's HTML comes back unchanged, even with a block at hand.
TEST(ActiveBlockPreview, BesideTheEditorADocumentWithDiagramsShowsTheBlockUnderTheCaret) {
  const std::string diagrams = "<p>a</p><pre><code class=\"language-mermaid\">graph TD</code></pre>";
  const std::string prose = "<p>a</p>";
  const ActiveBlock block{"math", "x<1"};
  struct Case {
    std::string html;
    std::optional<ActiveBlock> block;
    bool previewOnly;
    std::string expected;
  } cases[] = {
      {diagrams, block, false, activeBlockPreviewHtml(block)},
      {diagrams, std::nullopt, false, activeBlockPreviewHtml(std::nullopt)},
      {diagrams, block, true, diagrams},
      {prose, block, false, prose},
  };
  for (const auto& c : cases) EXPECT_EQ(previewBody(c.html, c.block, c.previewOnly), c.expected) << c.html;
}

}  // namespace
}  // namespace wren::app

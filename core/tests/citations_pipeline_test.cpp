// Citations inside the Markdown pipeline: rendered markers, the bibliography block and the
// escaping that keeps processor output from turning into links.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "citations/render.hpp"
#include "markdown_pipeline.hpp"

namespace wren {
namespace {

using citations::Bibliography;
using citations::CslStyle;
using markdown_pipeline::markdown_to_html;
using markdown_pipeline::RenderTarget;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// Parsed once on the first call and kept for the rest of the run. The tests pass its address to
// markdown_to_html, so it has to outlive those calls, which a static does.
const Bibliography& loaded() {
  static const Bibliography bibliography = Bibliography::from_biblatex(
      "@book{doe2019, author = {Doe, Jane}, title = {The Long Book}, publisher = {Wren Press},"
      " location = {Oxford}, year = {2019}}\n");
  return bibliography;
}

TEST(PipelineCitations, RendersMarkersAndEndsWithTheBibliography) {
  // The page must open with the paragraph itself, so the front matter leaves no output, and the
  // bibliography div must be the very last thing.
  const std::string html = markdown_to_html("---\ntitle: T\n---\nAs [@doe2019] says.\n",
                                            RenderTarget::Export, &loaded(), CslStyle::Apa);
  EXPECT_THAT(html, ::testing::StartsWith("<p>As (Doe, 2019) says.</p>"));
  EXPECT_THAT(html, EndsWith("<div class=\"citations-bibliography\"><div class=\"csl-entry\">Doe, "
                             "J. (2019). <i>The long book</i>. Wren Press.</div></div>"));
}

TEST(PipelineCitations, NoStyleOrNoLibraryLeavesMarkersLiteral) {
  // The first call leaves out the style and the second passes a null library. Either gap alone
  // keeps the marker literal, and the exact match also rules out a bibliography block.
  EXPECT_EQ(markdown_to_html("As [@doe2019] says.\n", RenderTarget::Preview, &loaded()),
            "<p>As [@doe2019] says.</p>\n");
  EXPECT_EQ(markdown_to_html("As [@doe2019] says.\n", RenderTarget::Preview, nullptr,
                             CslStyle::Apa),
            "<p>As [@doe2019] says.</p>\n");
}

TEST(PipelineCitations, BracketsShowAsTextAndFormNoLinks) {
  const std::string ieee =
      markdown_to_html("See [@doe2019].\n\n[1]: https://evil.example/\n", RenderTarget::Export,
                       &loaded(), CslStyle::Ieee);
  // "[1]" from the style stays text even with a matching link reference definition.
  EXPECT_THAT(ieee, HasSubstr("<p>See [1].</p>"));
  EXPECT_THAT(ieee, Not(HasSubstr("<a")));

  const std::string locator = markdown_to_html("Fig. [@doe2019, fig. [3]](https://evil.example/)\n",
                                               RenderTarget::Export, &loaded(), CslStyle::Apa);
  EXPECT_THAT(locator, HasSubstr("(Doe, 2019, fig. [3)](https://evil.example/)"));
  EXPECT_THAT(locator, Not(HasSubstr("<a")));
}

TEST(PipelineCitations, UnknownKeysAndCodeStayReadable) {
  // One unknown key keeps the whole group as text, with "?" after that key only. The marker in the
  // code span is left alone, and since nothing was rendered no bibliography follows.
  const std::string html = markdown_to_html("[@doe2019; @nope, p. 3] and `[@doe2019]`\n",
                                            RenderTarget::Preview, &loaded(), CslStyle::Mla);
  EXPECT_EQ(html, "<p>[@doe2019; @nope?, p. 3] and <code>[@doe2019]</code></p>\n");
}

}  // namespace
}  // namespace wren

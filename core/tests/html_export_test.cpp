// HTML export of the open document through a real core: the page's parts in order, the title,
// the pinned CDN files, and a destination that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib.hpp"
#include "pages/export_integrity.hpp"
#include "pages/export_page.hpp"
#include "pages/preview.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

using testing::read_all;
using testing::TempDir;

struct Core {
  TempDir dir;
  WrenCore core = WrenCore::new_(dir.str());

  std::string exported(const std::string& name = "out.html") const {
    const std::string out = dir.file(name);
    core.export_html(out);
    return read_all(out);
  }
};

std::string cdn(const char* package_at_version, const char* file) {
  return std::string(WREN_TEST_CDN_BASE) + "/npm/" + package_at_version + "/" + file;
}

TEST(HtmlExport, ThePageIsItsPartsInOrder) {
  Core c;
  c.core.set_content("# Hi\n\nSome $x$ and *text*.\n");
  const std::string body = c.core.app().services.renderer->markdown_to_html(
      "# Hi\n\nSome $x$ and *text*.\n", markdown_pipeline::RenderTarget::Export, nullptr, std::nullopt);
  const std::string page = c.exported();
  ASSERT_FALSE(page.ends_with('\n'));

  std::string css(preview::document_css());
  if (css.ends_with('\n')) css.pop_back();
  std::string rendered = body;
  if (rendered.ends_with('\n')) rendered.pop_back();
  const auto integrity = [](std::string_view v) { return std::string(v); };
  const std::vector<std::string> head = {
      "<!DOCTYPE html>",
      "<html>",
      "<head>",
      "<meta charset=\"utf-8\">",
      "<title>Untitled</title>",
      "<link rel=\"stylesheet\" href=\"" + cdn("katex@0.18.9", "dist/katex.min.css") + "\" integrity=\"" +
          integrity(pages::integrity::katex_css) + "\" crossorigin=\"anonymous\">",
      "<style>",
  };
  const std::vector<std::string> middle = {
      "body { max-width: 800px; margin: 0 auto; padding: 2rem; }",
      "</style>",
      "<script defer src=\"" + cdn("katex@0.18.9", "dist/katex.min.js") + "\" integrity=\"" +
          integrity(pages::integrity::katex_js) + "\" crossorigin=\"anonymous\"></script>",
      "<script defer src=\"" + cdn("katex@0.18.9", "dist/contrib/auto-render.min.js") + "\" integrity=\"" +
          integrity(pages::integrity::auto_render_js) + "\" crossorigin=\"anonymous\"></script>",
      "<script src=\"" + cdn("mermaid@12.0.0", "dist/mermaid.min.js") + "\" integrity=\"" +
          integrity(pages::integrity::mermaid_js) + "\" crossorigin=\"anonymous\"></script>",
      "<noscript>",
      "<style>",
      ".math-block, .math-inline, .mermaid { border: 1px solid #ccc; padding: 0.5rem; background: #fff0f0; }",
      "</style>",
      "</noscript>",
      "</head>",
      "<body>",
  };
  std::string expected;
  for (const auto& line : head) expected += line + "\n";
  expected += css + "\n";
  for (const auto& line : middle) expected += line + "\n";
  expected += rendered + "\n<script>\n";
  ASSERT_EQ(page.substr(0, expected.size()), expected);
  const std::string tail = "\n</script>\n</body>\n</html>";
  ASSERT_TRUE(page.ends_with(tail));
  const std::string script = page.substr(expected.size(), page.size() - expected.size() - tail.size());
  EXPECT_NE(script.find("DOMContentLoaded"), std::string::npos);
  EXPECT_EQ(script.find("</script"), std::string::npos);
  EXPECT_NE(rendered.find("math-inline"), std::string::npos) << rendered;

}

TEST(HtmlExport, TitlesComeFromTheFileNameEscaped) {
  Core c;
  c.core.open_file(c.dir.write("notes/Trip Plan.md", "# Plans\n"));
  EXPECT_NE(c.exported().find("\n<title>Trip Plan</title>\n"), std::string::npos);

  // A name cannot hold "/": the path below is folders and then "script>.md".
  c.core.open_file(c.dir.write("</title><script>x</script>.md", "x"));
  EXPECT_NE(c.exported().find("\n<title>script&gt;</title>\n"), std::string::npos);
  c.core.open_file(c.dir.write("<title><script>x<script>.md", "x"));
  EXPECT_NE(c.exported().find("\n<title>&lt;title&gt;&lt;script&gt;x&lt;script&gt;</title>\n"), std::string::npos);
  c.core.open_file(c.dir.write("Tom & \"Jo's\".md", "x"));
  EXPECT_NE(c.exported().find("<title>Tom &amp; &quot;Jo&#39;s&quot;</title>"), std::string::npos);
}

TEST(HtmlExport, AnUnwritableDestinationFailsAndLeavesTheDocument) {
  Core c;
  const std::string note = c.dir.write("note.md", "saved");
  c.core.open_file(note);
  c.core.set_content("edited");
  try {
    c.core.export_html(c.dir.str() + "/missing/folder/out.html");
    FAIL() << "the export was written";
  } catch (const WrenError& e) {
    EXPECT_TRUE(e.is<IoError>()) << e.display();
  }
  auto state = c.core.get_document_state();
  EXPECT_EQ(state.content, "edited");
  EXPECT_TRUE(state.is_dirty);
  EXPECT_EQ(read_all(note), "saved");

  c.exported("good.html");
  EXPECT_TRUE(c.core.get_document_state().is_dirty) << "an export is not a save";
}

}  // namespace
}  // namespace wren

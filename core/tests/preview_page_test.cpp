/*
 * Builds preview pages with build_preview_html and checks the resulting HTML text, then checks how
 * load_snippet_css joins a folder of stylesheets. The page tests look at the result either as a
 * whole outline or as slices that between() cuts out. The expected strings are exact, so a change
 * to the page template, the order of its tags or its inline wrappers must be matched here. The
 * snippet test works on real files in a temporary folder and needs no page.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "page_skeleton.hpp"
#include "pages/preview.hpp"
#include "temp_dir.hpp"

namespace wren::preview {
namespace {

// Takes the first match of open and the first close after it. An absent open gives "<missing>",
// which keeps it apart from an empty slice; an absent close leaves end at npos, so substr runs to
// the end of the page.
std::string between(const std::string& page, std::string_view open, std::string_view close) {
  const auto start = page.find(open);
  if (start == std::string::npos) return "<missing>";
  const auto end = page.find(close, start + open.size());
  return page.substr(start + open.size(), end - start - open.size());
}

// Font size, minimap and scroll mode keep the defaults of PreviewOptions; a test that needs others
// sets them on the returned value.
PreviewOptions options(std::string body, std::string asset_base = "", std::string bridge = "",
                       std::string snippets = "") {
  PreviewOptions o;
  o.body_html = std::move(body);
  o.asset_base_url = std::move(asset_base);
  o.bridge_script = std::move(bridge);
  o.snippet_css = std::move(snippets);
  return o;
}

TEST(PreviewPage, Skeleton) {
  const auto page = build_preview_html(options("<p>x</p>", "A/"));
  // The base "A/" shows up in front of each asset path with no second slash added. Script order
  // matters to Prism: the core precedes its components, clike precedes the languages built on it,
  // and markup-templating precedes php.
  EXPECT_EQ(testing::page_skeleton(page), R"skel(html class="wren-scroll-container"
  head
    title | Preview
    meta charset="utf-8"
    meta name="viewport" content="width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no"
    link rel="stylesheet" href="A/vendor/prism/themes/prism-dracula.min.css" media="(prefers-color-scheme: dark)"
    link rel="stylesheet" href="A/vendor/prism/themes/prism.min.css" media="(prefers-color-scheme: light)"
    link rel="stylesheet" href="A/katex.min.css"
    style
    style
    style
    script
    script
    script src="A/vendor/prism/prism.min.js"
    script src="A/vendor/prism/components/prism-clike.min.js"
    script src="A/vendor/prism/components/prism-python.min.js"
    script src="A/vendor/prism/components/prism-swift.min.js"
    script src="A/vendor/prism/components/prism-rust.min.js"
    script src="A/vendor/prism/components/prism-javascript.min.js"
    script src="A/vendor/prism/components/prism-typescript.min.js"
    script src="A/vendor/prism/components/prism-bash.min.js"
    script src="A/vendor/prism/components/prism-json.min.js"
    script src="A/vendor/prism/components/prism-c.min.js"
    script src="A/vendor/prism/components/prism-cpp.min.js"
    script src="A/vendor/prism/components/prism-java.min.js"
    script src="A/vendor/prism/components/prism-markup-templating.min.js"
    script src="A/vendor/prism/components/prism-php.min.js"
    script src="A/vendor/prism/plugins/autoloader/prism-autoloader.min.js"
    script
    script src="A/katex.min.js"
    script src="A/auto-render.min.js"
    script src="A/mermaid.min.js"
    script src="A/dom-minimap.js"
    script
    style
  body
    div id="wren-scroll"
      div id="wren-content"
        p | x
)skel");
}

TEST(PreviewPage, ConfigurationClassAndFontSize) {
  // A font size of 0 or NaN falls back to 16, and 17.5 keeps its fraction while 16 prints without
  // one.
  const struct {
    PreviewScrollMode mode;
    bool minimap;
    double font_size;
    const char* config;
    const char* html_class;
    const char* size;
  } cases[] = {
      {PreviewScrollMode::Container, true, 16, R"({"scrollMode":"container","minimapEnabled":true})",
       "wren-scroll-container", "16"},
      {PreviewScrollMode::Document, false, 17.5, R"({"scrollMode":"document","minimapEnabled":false})", "", "17.5"},
      {PreviewScrollMode::Container, false, 0, R"({"scrollMode":"container","minimapEnabled":false})",
       "wren-scroll-container", "16"},
      {PreviewScrollMode::Document, true, std::nan(""), R"({"scrollMode":"document","minimapEnabled":true})", "", "16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    auto o = options("");
    o.font_size = c.font_size;
    o.show_minimap = c.minimap;
    o.scroll_mode = c.mode;
    const auto page = build_preview_html(o);
    EXPECT_EQ(between(page, "window.__wrenConfig = ", ";</script>"), c.config);
    // Document mode still writes the attribute, with an empty value; without it between() would
    // return "<missing>" and not match.
    EXPECT_EQ(between(page, "<html class=\"", "\""), c.html_class);
    EXPECT_EQ(between(page, "<style>:root { --wren-font-size: ", "px; }</style>"), c.size);
  }
}

TEST(PreviewPage, SubstitutionOrder) {
  // The bridge and the snippets come before the asset and body steps, so their placeholders are
  // filled; the body comes last, so nothing inside it is.
  const auto page = build_preview_html(options("{{SNIPPET_CSS}}{{ASSET_BASE}}{{BRIDGE_SCRIPT}}", "file:///assets/",
                                               "bridge({{ASSET_BASE}})", "/* {{BODY}} */"));
  EXPECT_EQ(between(page, "<script>bridge(", ")</script>"), "file:///assets/");
  EXPECT_EQ(between(page, "<style>/* ", " */</style>"), "{{SNIPPET_CSS}}{{ASSET_BASE}}{{BRIDGE_SCRIPT}}");
  EXPECT_EQ(between(page, "<div id=\"wren-content\">", "</div></div>"),
            "{{SNIPPET_CSS}}{{ASSET_BASE}}{{BRIDGE_SCRIPT}}");
  // These two markers stand for built-in parts and must have been replaced as well. The inputs do
  // not mention them, so a hit here could come just from the template.
  EXPECT_EQ(page.find("{{PREVIEW_JS}}"), std::string::npos);
  EXPECT_EQ(page.find("{{DOCUMENT_CSS}}"), std::string::npos);

  const auto empty = build_preview_html({});
  EXPECT_NE(empty.find("<script></script>"), std::string::npos) << "an empty bridge leaves an empty script";
}

TEST(PreviewPage, DocumentStylesheetIsOneConstant) {
  const auto page = build_preview_html({});
  EXPECT_NE(page.find(std::string("<style>") + std::string(document_css()) + "</style>"), std::string::npos);
  EXPECT_NE(document_css().find(".wren-blk { display: contents; }"), std::string::npos);
}

TEST(SnippetCss, JoinsCssFilesInNameOrder) {
  testing::TempDir dir;
  dir.write("a.css", "a{}");
  dir.write("B.css", "b{}");
  dir.write("notes.txt", "no");
  dir.write("x.CSS", "no");
  dir.write("bad.css", "\xFF\xFE");
  std::filesystem::create_directory(dir.path() / "y.css");
  // Names sort by byte value, so B.css (0x42) comes before a.css (0x61), with a newline between
  // the two. The rest is skipped: another extension, an upper-case .CSS, bytes that are not UTF-8,
  // and a directory whose name ends in .css.
  EXPECT_EQ(load_snippet_css(dir.str()), "b{}\na{}");
  EXPECT_EQ(load_snippet_css((dir.path() / "missing").string()), "");
  EXPECT_EQ(load_snippet_css(dir.file("a.css")), "") << "a file is not a folder";
}

}  // namespace
}  // namespace wren::preview

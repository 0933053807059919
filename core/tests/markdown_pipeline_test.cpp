/*
 * Pins the HTML that Markdown becomes for each render target, from plain syntax through citations
 * and svg fences to the sanitising of raw HTML. Tables of input and expected output run through
 * the pipeline, with Preview as the lenient policy and Export as the strict one. Results are also
 * handed to a separate auditor, `html_policy_violations`, whose second argument selects the strict
 * rules and whose empty list means nothing was found. One test feeds that auditor bad HTML,
 * because an auditor that never complained would make the other checks worthless.
 */
#include "markdown_pipeline.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "html_audit.hpp"

namespace wren::markdown_pipeline {
namespace {

using wren::testing::html_policy_violations;

std::string preview(std::string_view md) { return markdown_to_html(md, RenderTarget::Preview); }
// The trailing underscore is needed because `export` is a C++ keyword.
std::string export_(std::string_view md) { return markdown_to_html(md, RenderTarget::Export); }

TEST(MarkdownToHtml, Golden) {
  struct Case {
    const char* name;
    const char* markdown;
    const char* html;
  };
  // Output is compared byte for byte, so attribute order and newlines count. In the fenced row,
  // the info string `rust extra` gives only `language-rust`, and `$a$` stays literal because math
  // is not recognised inside code.
  const Case cases[] = {
      {"headings", "# One\n## Two\n###### Six\n", "<h1>One</h1>\n<h2>Two</h2>\n<h6>Six</h6>\n"},
      {"table with alignment", "| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |\n",
       "<table>\n<thead>\n<tr>\n<th style=\"text-align: left\">a</th>\n<th style=\"text-align: center\">b</th>\n"
       "<th style=\"text-align: right\">c</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td style=\"text-align: left\">1</td>\n"
       "<td style=\"text-align: center\">2</td>\n<td style=\"text-align: right\">3</td>\n</tr>\n</tbody>\n</table>\n"},
      {"task list", "- [x] done\n- [ ] open\n",
       "<ul>\n<li><input checked=\"\" type=\"checkbox\" disabled=\"\"> done</li>\n"
       "<li><input type=\"checkbox\" disabled=\"\"> open</li>\n</ul>\n"},
      {"strikethrough", "~~gone~~ and ~one~\n", "<p><del>gone</del> and <del>one</del></p>\n"},
      {"fenced code", "```rust extra\nlet x = $a$ < 1;\n```\n",
       "<pre><code class=\"language-rust\">let x = $a$ &lt; 1;\n</code></pre>\n"},
      {"mermaid", "```mermaid\ngraph TD\n```\n", "<pre><code class=\"language-mermaid\">graph TD\n</code></pre>\n"},
      {"inline math", "$a_1$ and \\(b\\)\n",
       "<p><span class=\"math-inline\">a_1</span> and <span class=\"math-inline\">b</span></p>\n"},
      {"display math", "$$\nx^2\n$$\n\n\\[\ny\n\\]\n",
       "<div class=\"math-block\">x^2</div>\n<div class=\"math-block\">y</div>\n"},
      {"math in code left alone", "`$x$` and\n\n~~~\n$$y$$\n~~~\n",
       "<p><code>$x$</code> and</p>\n<pre><code>$$y$$\n</code></pre>\n"},
      {"wiki links", "See [[Other Note|the other]] and [[Plain]].\n",
       "<p>See <a href=\"Other%20Note\" rel=\"noopener noreferrer\">the other</a> and "
       "<a href=\"Plain\" rel=\"noopener noreferrer\">Plain</a>.</p>\n"},
      {"front matter stripped", "---\ntitle: Secret\n---\nBody\n", "<p>Body</p>\n"},
      {"citation marker stays literal", "As [@smith2020] says.\n", "<p>As [@smith2020] says.</p>\n"},
      {"no autolinks, no footnotes, alerts are quotes", "www.example.com [^1]\n\n> [!NOTE]\n> x\n",
       "<p>www.example.com [^1]</p>\n<blockquote>\n<p>[!NOTE]\nx</p>\n</blockquote>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(preview(c.markdown), c.html);
  }
}

TEST(MarkdownToHtml, CitationsWithAStyleAndBibliographyLast) {
  // Defines one of the two keys the note cites, so a single render covers both a resolved citation
  // and an unknown key, which shows up as `[@missing?]` instead of vanishing.
  const auto bibliography = citations::Bibliography::from_biblatex(
      "@book{doe2019, author = {Doe, Jane}, title = {The Long Book}, publisher = {Wren Press}, year = {2019}}");
  const char* note = "As [@doe2019] shows, and [@missing] does not.\n\n| a |\n|---|\n| b |\n";
  for (auto target : {RenderTarget::Preview, RenderTarget::Export}) {
    const auto html = markdown_to_html(note, target, &bibliography, citations::CslStyle::Apa);
    EXPECT_NE(html.find("(Doe, 2019)"), std::string::npos) << html;
    EXPECT_NE(html.find("[@missing?]"), std::string::npos) << html;
    const auto block = html.find("<div class=\"citations-bibliography\"><div class=\"csl-entry\">");
    ASSERT_NE(block, std::string::npos) << html;
    // The table is the last thing in the note, so coming after it means coming after the whole
    // body. Were the table missing, `find` would return npos, the largest value, and this check
    // would fail too.
    EXPECT_GT(block, html.find("</table>"));
    // One closing tag for the entry and one for the container, with no newline after them.
    EXPECT_TRUE(html.ends_with("</div></div>")) << html;
    EXPECT_EQ(html_policy_violations(html, target != RenderTarget::Preview), std::vector<std::string>{});
  }
  // A bibliography without a style leaves the markers alone.
  EXPECT_EQ(markdown_to_html("[@doe2019]", RenderTarget::Preview, &bibliography), "<p>[@doe2019]</p>\n");
}

// Output with the call's nonce replaced by "N".
std::string without_nonce(const std::string& html) {
  // The nonce differs from call to call, so exact comparison needs it gone. The block index lies
  // after the match and survives: a placeholder ending in `-1` becomes `wren-svg-N-1`, which keeps
  // the order of blocks visible.
  return std::regex_replace(html, std::regex("wren-svg-[0-9a-f]{32}-"), "wren-svg-N-");
}

// Five fences: a valid drawing with a title, a malformed one, a valid one with an upper-case tag,
// extra info words and tildes, then `svgx` and `mermaid`, which must not be taken for svg. The
// tests below rely on this order.
const char* const svg_note =
    "```svg\n<svg><title>First</title></svg>\n```\n\n"
    "```svg\n<svg><g></svg>\n```\n\n"
    "~~~SVG wide\n<svg/>\n~~~\n\n"
    "```svgx\n<svg/>\n```\n\n"
    "```mermaid\ngraph\n```\n";

TEST(SvgBlocks, CollectedWithPlaceholdersUnderPreview) {
  const auto result = markdown_to_html_with_svg_blocks(svg_note, RenderTarget::Preview);
  // Only the first and third fences are valid. The malformed one between them uses up no index, so
  // they are numbered 0 and 1.
  ASSERT_EQ(result.svg_blocks.size(), 2u);
  const std::regex form("wren-svg-([0-9a-f]{32})-([01])");
  std::smatch m0, m1;
  ASSERT_TRUE(std::regex_match(result.svg_blocks[0].placeholder, m0, form));
  ASSERT_TRUE(std::regex_match(result.svg_blocks[1].placeholder, m1, form));
  // All blocks of one call share the same nonce; the index alone tells them apart.
  EXPECT_EQ(m0[1], m1[1]);
  EXPECT_EQ(m0[2], "0");
  EXPECT_EQ(m1[2], "1");
  EXPECT_EQ(result.svg_blocks[0].svg.title, "First");
  // Each placeholder must fill a paragraph of its own and occur just once, so that replacing it
  // can hit only one spot. The second search starts one past the first match.
  for (const auto& block : result.svg_blocks) {
    const std::string paragraph = "<p>" + block.placeholder + "</p>";
    const auto at = result.html.find(paragraph);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(result.html.find(paragraph, at + 1), std::string::npos);
  }
  // The byte offset counts from the start of the fence's content: `<svg>` takes bytes 0 to 4 and
  // `<g>` takes 5 to 7, so the wrong end tag begins at 8. The rejected source follows its error
  // message as escaped code.
  EXPECT_EQ(without_nonce(result.html),
            "<p>wren-svg-N-0</p>\n"
            "<div class=\"svg-block-error\">This svg block isn't valid SVG: the end tag &lt;/svg&gt; does not match "
            "&lt;g&gt; (near byte 8).</div>\n"
            "<pre><code class=\"language-svg\">&lt;svg&gt;&lt;g&gt;&lt;/svg&gt;\n</code></pre>\n"
            "<p>wren-svg-N-1</p>\n"
            "<pre><code class=\"language-svgx\">&lt;svg/&gt;\n</code></pre>\n"
            "<pre><code class=\"language-mermaid\">graph\n</code></pre>\n");
}

TEST(SvgBlocks, InlinedAsPicturesInEveryTarget) {
  const std::string ns = "xmlns=\"http://www.w3.org/2000/svg\"";
  // The drawings in the note carry no namespace, but the embedded ones must, so the expected
  // sources are spelled out with `xmlns` added. The second has no title, hence the fallback text
  // "SVG image" in its picture.
  const svg_block::ValidSvg first{"<svg " + ns + "><title>First</title></svg>", "First"};
  const svg_block::ValidSvg second{"<svg " + ns + "/>", std::nullopt};
  const std::string pictures[] = {svg_block::img_tag(first.data_url(), "First"),
                                  svg_block::img_tag(second.data_url(), "SVG image")};
  EXPECT_EQ(preview(svg_note),
            pictures[0] + "\n<div class=\"svg-block-error\">This svg block isn't valid SVG: the end tag &lt;/svg&gt; "
                          "does not match &lt;g&gt; (near byte 8).</div>\n"
                          "<pre><code class=\"language-svg\">&lt;svg&gt;&lt;g&gt;&lt;/svg&gt;\n</code></pre>\n" +
                pictures[1] + "\n<pre><code class=\"language-svgx\">&lt;svg/&gt;\n</code></pre>\n" +
                "<pre><code class=\"language-mermaid\">graph\n</code></pre>\n");
  // Under Export the error message is gone and only the rejected source remains. The strict policy
  // also drops the `language-svg` and `language-svgx` classes, while `language-mermaid` is kept.
  EXPECT_EQ(export_(svg_note), pictures[0] + "\n<pre><code>&lt;svg&gt;&lt;g&gt;&lt;/svg&gt;\n</code></pre>\n" +
                                   pictures[1] + "\n<pre><code>&lt;svg/&gt;\n</code></pre>\n" +
                                   "<pre><code class=\"language-mermaid\">graph\n</code></pre>\n");
  // Two separate renders can be compared directly here because inlined pictures leave no nonce in
  // the output.
  EXPECT_EQ(markdown_to_html(svg_note, RenderTarget::Publish), export_(svg_note));
  EXPECT_EQ(html_policy_violations(export_(svg_note), true), std::vector<std::string>{});
}

TEST(SvgBlocks, NoValidBlockMeansNoNonceAndStableOutput) {
  const char* note = "```svg\nnot a drawing\n```\n";
  const auto a = markdown_to_html_with_svg_blocks(note, RenderTarget::Preview);
  EXPECT_TRUE(a.svg_blocks.empty());
  // Compared without replacing nonces: a placeholder in either render would make the two differ.
  EXPECT_EQ(a.html, markdown_to_html_with_svg_blocks(note, RenderTarget::Preview).html);
  EXPECT_EQ(a.html.find("wren-svg-"), std::string::npos);
  EXPECT_NE(preview("```svg\n<svg/>\n```\n"), "");
  EXPECT_NE(new_nonce(), new_nonce());
  EXPECT_TRUE(std::regex_match(new_nonce(), std::regex("[0-9a-f]{32}")));
}

TEST(Sanitiser, PolicyByTarget) {
  // One input with its output under Preview and under Export. A null expectation leaves that
  // target unchecked for the row.
  struct Case {
    const char* markdown;
    const char* preview;
    const char* strict;
  };
  // An unknown element such as `blink` is unwrapped and its text kept, whereas `script` and
  // `style` go together with their content. A link with a refused scheme loses its `href` but
  // stays an element. Classes are filtered one by one under Export, so `note math-block` becomes
  // `math-block`, while Preview keeps both.
  const Case cases[] = {
      {"<input type=\"text\" value=\"v\" checked>\n", "<input checked=\"\" type=\"checkbox\" disabled=\"\">\n",
       "<input checked=\"\" type=\"checkbox\" disabled=\"\">\n"},
      {"a <script>alert(1)</script> b <blink>kept</blink> <!-- gone -->\n", "<p>a  b kept </p>\n",
       "<p>a  b kept </p>\n"},
      {"<style>p{}</style>\n\nx\n", "\n<p>x</p>\n", "\n<p>x</p>\n"},
      {"[a](gopher://x) [b](../rel.md#h) [c](HTTPS://x) [d](mailto:a@b)\n",
       "<p><a rel=\"noopener noreferrer\">a</a> <a href=\"../rel.md#h\" rel=\"noopener noreferrer\">b</a> "
       "<a href=\"HTTPS://x\" rel=\"noopener noreferrer\">c</a> <a href=\"mailto:a@b\" rel=\"noopener noreferrer\">d</a></p>\n",
       nullptr},
      {"<div class=\"note math-block\" style=\"color: red\" id=\"x\">d</div>\n",
       "<div class=\"note math-block\" style=\"color: red\">d</div>\n",
       "<div class=\"math-block\" style=\"color: red\">d</div>\n"},
      {"<p class=\"x\" style=\"s\" lang=\"en\" title=\"t\">p</p>\n",
       "<p class=\"x\" style=\"s\" lang=\"en\" title=\"t\">p</p>\n", "<p lang=\"en\" title=\"t\">p</p>\n"},
      {"<span class=\"math-inline other\">s</span> <code class=\"language-mermaid\">c</code>\n", nullptr,
       "<p><span class=\"math-inline\">s</span> <code class=\"language-mermaid\">c</code></p>\n"},
      {"<table><tfoot><tr><td colspan=\"2\" onclick=\"x\">f</td></tr></tfoot></table>\n",
       "<table><tr><td colspan=\"2\">f</td></tr></table>\n", nullptr},
      {"<a href=\"x\" rel=\"opener\" target=\"_blank\">l</a>\n",
       "<p><a href=\"x\" rel=\"noopener noreferrer\">l</a></p>\n", nullptr},
      {"<pre>\n\nx &amp; \"q\"</pre>\n", "<pre>\n\nx &amp; \"q\"</pre>\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markdown);
    if (c.preview) {
      EXPECT_EQ(preview(c.markdown), c.preview);
    }
    if (c.strict) {
      EXPECT_EQ(export_(c.markdown), c.strict);
    }
  }
}

TEST(Sanitiser, AuditFlagsUnsanitisedHtml) {
  // Violations are listed in document order, and one element can yield several: the link alone
  // accounts for three. Strict mode is passed because Preview lets a class such as `c` on a
  // paragraph through.
  const auto found = html_policy_violations(
      "<script>x</script><a href=\"javascript:x\" onclick=\"y\">a</a><svg></svg><p class=\"c\">p</p><input>", true);
  EXPECT_EQ(found, (std::vector<std::string>{"element <script>", "URL javascript:x", "attribute onclick on <a>",
                                             "link without rel", "element <svg>", "class c on <p>",
                                             "input that is not a disabled checkbox"}));
}

TEST(Sanitiser, HostileInputNeverYieldsScript) {
  struct Case {
    const char* markdown;
    const char* forbidden;  // must not survive anywhere in the output
  };
  // The forbidden text is searched for as a case-sensitive substring of the whole output, so it is
  // chosen per row. `avascript` catches the link whether or not `&#106;` was decoded, and
  // `script:` still matches when a tab splits the word. Where the source may remain as escaped
  // text, the needle includes a raw `<` or quote: `onload="alert` does not match
  // `onload=&quot;alert`.
  const Case cases[] = {
      {"<script>alert(1)</script>", "alert"},
      {"<SCRIPT SRC=//evil/x.js></SCRIPT>", "evil"},
      {"<b onclick=\"alert(1)\" onmouseover=alert(2)>x</b>", "alert"},
      {"[x](javascript:alert(1))", "javascript"},
      {"<a href=\"javascript:alert(1)\">x</a>", "javascript"},
      {"<a href=\"&#106;avascript:alert(1)\">x</a>", "avascript"},
      {"<a href=\" java\tscript:alert(1)\">x</a>", "script:"},
      {"<a href=\"javascript&colon;alert(1)\">x</a>", "alert"},
      {"<svg onload=\"alert(1)\"><circle/></svg>", "alert"},
      {"<svg><script>alert(1)</script></svg>", "alert"},
      {"<math><mtext><style><img src=x onerror=alert(1)></style></mtext></math>", "onerror"},
      {"<iframe src=\"https://evil\"></iframe>", "iframe"},
      {"<style>body{background:red}</style>", "background"},
      {"<img src=x onerror=\"alert(1)\">", "onerror"},
      {"<img src=\"javascript:alert(1)\">", "javascript"},
      {"[[x\" onmouseover=\"alert(1)|<img src=x onerror=alert(1)>]]", "onerror"},
      {"[[<script>alert(1)</script>]]", "<script"},
      {"[x](data:text/html;base64,PHNjcmlwdD4=)", "data:"},
      {"<a href=\"data:text/html,<script>alert(1)</script>\">x</a>", "data:"},
      {"<object data=\"x.swf\"></object><embed src=x.swf>", "swf"},
      {"<form action=\"javascript:alert(1)\"><button formaction=x>b</button></form>", "javascript"},
      {"<textarea><script>alert(1)</script></textarea>", "<script"},
      {"<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>", "<img"},
      {"<div style=\"x\" class=\"y\"><input onfocus=alert(1) autofocus></div>", "onfocus"},
      {"$<img src=x onerror=alert(1)>$", "onerror"},
      {"```svg\n<svg onload=\"alert(1)\"/>\n```", "onload=\"alert"},
      {"<base href=\"https://evil/\"><meta http-equiv=refresh content=0>", "evil"},
      {"<a href=\"vbscript:msgbox(1)\">x</a> <a href=\"file:///etc/passwd\">y</a>", "script:"},
      {"<template><script>alert(1)</script></template>", "alert"},
      {"<!--><script>alert(1)</script>-->", "<script"},
  };
  for (const auto& c : cases) {
    for (auto target : {RenderTarget::Preview, RenderTarget::Export}) {
      SCOPED_TRACE(::testing::Message() << c.markdown << " target " << static_cast<int>(target));
      const auto html = markdown_to_html(c.markdown, target);
      EXPECT_EQ(html.find(c.forbidden), std::string::npos) << html;
      // The substring check knows one needle per row; the auditor also catches other disallowed
      // elements, attributes or URLs in the same output.
      EXPECT_EQ(html_policy_violations(html, target != RenderTarget::Preview), std::vector<std::string>{}) << html;
    }
  }
}

}  // namespace
}  // namespace wren::markdown_pipeline

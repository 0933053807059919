// The HTML written from cmark's tree must equal, byte for byte, what cmark's renderer and the
// HTML5 sanitiser make of the same note; notes it declines must still render as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>

#include "markdown_pipeline_paths.hpp"
#include "temp_dir.hpp"

namespace wren::markdown_pipeline {
namespace {

std::string without_nonce(const std::string& html) {
  static const std::regex nonce("wren-svg-[0-9a-f]{32}-");
  return std::regex_replace(html, nonce, "wren-svg-N-");
}

struct Comparison {
  std::size_t notes = 0;
  std::size_t from_tree = 0;
};

// Renders `note` both ways for each target and block mode; returns whether the tree took it.
bool expect_same_both_ways(std::string_view note, Comparison& seen) {
  ++seen.notes;
  bool took = true;
  for (auto target : {RenderTarget::Preview, RenderTarget::Export}) {
    for (bool collect : {false, true}) {
      const auto full = render_markdown_by(SanitisePath::FullParse, note, target, nullptr, std::nullopt, collect);
      const auto tree = render_markdown_by(SanitisePath::TreeOnly, note, target, nullptr, std::nullopt, collect);
      const auto either = render_markdown_by(SanitisePath::Either, note, target, nullptr, std::nullopt, collect);
      EXPECT_EQ(without_nonce(either->html), without_nonce(full->html)) << note;
      if (!tree) {
        took = false;
        continue;
      }
      EXPECT_EQ(without_nonce(tree->html), without_nonce(full->html)) << "target " << int(target) << "\n" << note;
      EXPECT_EQ(tree->svg_blocks.size(), full->svg_blocks.size());
      // Parsed a piece at every heading that may start one.
      const auto pieces = render_markdown_by(SanitisePath::TreeOnly, note, target, nullptr, std::nullopt, collect, 1);
      EXPECT_TRUE(pieces) << note;
      if (!pieces) continue;
      EXPECT_EQ(without_nonce(pieces->html), without_nonce(full->html)) << "in pieces\n" << note;
      EXPECT_EQ(pieces->svg_blocks.size(), full->svg_blocks.size());
    }
  }
  if (took) ++seen.from_tree;
  return took;
}

TEST(MarkdownTreeHtml, EqualsTheFullParseOnTheSeedCorpus) {
  Comparison seen;
  for (const auto& entry : std::filesystem::directory_iterator(WREN_MARKDOWN_CORPUS_DIR)) {
    SCOPED_TRACE(entry.path().string());
    expect_same_both_ways(testing::read_all(entry.path().string()), seen);
  }
  EXPECT_GE(seen.notes, 5u);
}

// Everyday Markdown: each of these is written from the tree.
TEST(MarkdownTreeHtml, OrdinaryNotesComeFromTheTree) {
  const char* notes[] = {
      "# Title\n\nSome *emphasis*, **strong**, ~~struck~~ and `code` with \"quotes\" & < angles >.\n",
      "- one\n- two\n  - nested\n- [x] done\n- [ ] open\n\n1. a\n2. b\n\n3) c\n\n7. seven\n",
      "- loose\n\n- list\n\n  with two paragraphs\n",
      "> quote\n> > nested\n\n---\n\n***\n",
      "| a | b | c | d |\n|:--|--:|:-:|---|\n| 1 | 2 |\n| x | y | z | w | extra |\n\n|h|\n|-|\n",
      "```rust extra words\nfn main() {}\n```\n\n```\fformfeed info\nx\n```\n\n~~~\nplain\n~~~\n\n    indented\n\n```mermaid\ngraph TD;\n```\n",
      "[link](https://example.com/a b?q=1&r='2' \"Title & more\") [rel](../x.md) [bad](javascript:alert(1))\n",
      "![alt *with* `code` and\nbreak](pic.png \"t\") ![](data:image/png;base64,xx) <https://auto.link>\n",
      "line with hard  \nbreak and soft\nbreak\\\nand backslash\n",
      "Entities: &copy; &amp; &#x41; &#0; &nbsp; and a [[Wiki|link]] and [[Plain Note]].\n",
      "Math $x < y & z$ and \\(a+b\\)\n\n$$\n\\int_0^1 f(x)\\,dx < 3\n$$\n",
      "> A quote with $$E = mc^2$$ inside, *then* more.\n\n- loose $$x$$ item\n\n- two\n",
      "---\ntitle: front\n---\n# Body\n",
      "```svg\n<svg><title>Box</title><rect/></svg>\n```\n\n```svg\nnot svg\n```\n",
      "Inline <span class=\"math-inline x\" style=\"color: red\">raw</span> and <b>bold <i>both</i></b>.\n",
      "<div class=\"note\" title='t' lang=en>A block of raw HTML</div>\n",
      "<details><summary>More</summary>Hidden &amp; shown</details>\n",
      "A <kbd>Ctrl</kbd>+<kbd>C</kbd>, <sub>low</sub><sup>high</sup>, <img src=\"a.png\" alt=\"pic\"/> and <br>.\n",
      "## Heading with <span>raw</span> and <a href=\"x\">a link</a>\n",
      "| raw <b>bold</b> | <code>c</code> |\n|---|---|\n| <em>e</em> | x |\n",
      "Unicode: \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80, a mid-text \xef\xbb\xbf and a form feed \x0c.\n",
  };
  Comparison seen;
  for (const char* note : notes) {
    SCOPED_TRACE(note);
    EXPECT_TRUE(expect_same_both_ways(note, seen));
  }
}

// Raw HTML of every shape, in every place a note can hold it: either the tree writes exactly
// what the full parse gives, or it declines.
TEST(MarkdownTreeHtml, RawHtmlShapesInEveryPlace) {
  const char* shapes[] = {
      "<span>x</span>", "<span>x", "x</span>", "<b><i>x</b></i>", "<div>x</div>", "<p>x</p>", "<p>x",
      "<h2>x</h2>", "<a href=\"u\">x</a>", "<a href=\"javascript:x\">x</a>", "<a href=u rel=nofollow>x</a>",
      "<foo>x</foo>", "<script>x</script>", "<style>x</style>", "<!-- c -->", "<?pi?>", "<![CDATA[x]]>",
      "<span title=\"a &amp; b &lt; &quot; &#39; &#x1F600; &nbsp;\">x</span>", "<span title=\"&bogus;\">x</span>",
      "<span title=\"&#128;\">x</span>", "<span TITLE=\"up\" Title=\"dup\">x</span>", "<SPAN>x</SPAN>",
      "<span title=a&b>x</span>", "<span title='q\"q'>x</span>", "<span title=\"x\"title=\"y\">x</span>",
      "<span/>x", "<br/>", "<br>", "</br>", "<img src=x onerror=y>", "<img src=\"a.png\" alt=\"a\"></img>",
      "<input type=text checked>", "<input>", "<hr>", "<wbr>", "<table><tr><td>x</td></tr></table>",
      "<li>x</li>", "<pre>\nx</pre>", "<ruby>x<rt>y</rt></ruby>", "<div><p>x</p></div>", "<span><div>x</div></span>",
      "<em>a</em><em>b</em><em><em><em><em>deep</em></em></em></em>", "x & y < z > w", "a &amp b", "&",
      "<span class=\"math-inline csl-entry\">x</span>", "<div class=\"math-block other\" style=\"s\">x</div>",
      "<code class=\"language-mermaid\">x</code>", "<q cite=\"https://x\">q</q>", "<ol start=3><li>x</li></ol>",
      "<span\ntitle=\"multi\nline\">x</span>", "<span title=\"x\" / >x</span>", "<span title=>x</span>",
      "<span =x>x</span>", "< span>x", "<1>", "a <", "<span title=\"unterminated>x", "<h1>a<h2>b</h2></h1>",
      "<details><summary>s</summary>d</details>", "\xff<span>broken</span>",
      "controls \x01\x7f \xc2\x85 \xef\xb7\x90 \xf0\x9f\xbf\xbe &#1; &#13; &#x85;", "<span title=\"\x01\">x</span>", "<center>c</center>", "<del datetime=\"2020\">d</del>",
  };
  const char* places[] = {
      "%s\n",                      // a block of its own
      "text %s text\n",            // inline in a paragraph
      "# heading %s\n",            // inline in a heading
      "| a |\n|---|\n| %s |\n",    // in a table cell
      "- item %s\n- next\n",       // in a tight list item
      "> quote %s\n",              // in a block quote
      "*em %s*\n",                 // inside emphasis
      "[link %s](u)\n",            // inside a link
      "%s\n\nafter\n",             // a block before a paragraph
      "<div>\n\n%s\n\n</div>\n",     // between the halves of a raw block
      "- a\n\n  %s\n",             // a block in a loose list item
  };
  Comparison seen;
  for (const char* place : places) {
    for (const char* shape : shapes) {
      std::string note = place;
      note.replace(note.find("%s"), 2, shape);
      SCOPED_TRACE(note);
      expect_same_both_ways(note, seen);
    }
  }
  // Most shapes are plain enough for the tree.
  EXPECT_GT(seen.from_tree, seen.notes / 3);
}

// Blocks that run on past a blank line and a heading keep the piece going; a link definition,
// which counts across the note, keeps it whole.
TEST(MarkdownTreeHtml, PiecesParseAsTheWholeNote) {
  const char* notes[] = {
      "# A\n\n```\ncode\n\n# not a heading\n```\n\n# B\n\ntext\n",
      "# A\n\n~~~~\nunclosed\n\n# in code\n\n# still code\n",
      "# A\n\n<!--\n\n# in a comment\n-->\n\n# B\n",
      "# A\n\n<pre>\n\n# in pre\n</pre>\n\n# B\n",
      "- one\n\n- two\n\n# A\n\n- three\n",
      "> quote\n> ```\n> code\n\n# A\n\n> more\n",
      "# A\n\nsee [x] and [y][]\n\n# B\n\n[x]: /one\n[y]: /two\n",
      "# A\n\n```svg\n<svg><rect/></svg>\n```\n\n# B\n\n```svg\n<svg><circle/></svg>\n```\n",
      "# A\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n# B\n\n    indented\n\n# C\n",
  };
  Comparison seen;
  for (const char* note : notes) expect_same_both_ways(note, seen);
  EXPECT_GE(seen.from_tree, std::size(notes) - 2);  // all but the raw HTML blocks
}

// Random notes stitched from Markdown and raw HTML fragments, for the combinations no table lists.
TEST(MarkdownTreeHtml, RandomNotesAgree) {
  const char* fragments[] = {
      "# h ", "\n", "\n\n", "- ", "1. ", "> ", "  ", "*", "**", "_", "~~", "`", "```\n", "~~~ svg\n", "| a | b |\n",
      "|---|:-:|\n", "[", "](u)", "![", "](i.png \"t\")", "<span>", "</span>", "<b>", "</b>", "<div>", "</div>",
      "<p>", "</p>", "<a href=\"x\">", "</a>", "<br>", "<img src=x>", "&amp;", "&", "<", ">", "\"", "'", "$x$",
      "$$\n", "[[W|n]]", "text ", "word", "\\", "- [x] ", "<!-- -->", "<h3>", "</h3>", "<em>", "</em>", "---\n",
      "<code>", "</code>", "<span title=\"a&quot;b\">", "<input checked>", "<del>", "</del>", "&#x3c;", "\t",
  };
  std::mt19937 random(29);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments) - 1);
  std::uniform_int_distribution<int> length(1, 40);
  Comparison seen;
  for (int n = 0; n < 1000; ++n) {
    std::string note;
    for (int i = length(random); i > 0; --i) note += fragments[pick(random)];
    expect_same_both_ways(note, seen);
  }
  EXPECT_GT(seen.from_tree, seen.notes / 20);
}

}  // namespace
}  // namespace wren::markdown_pipeline

/*
 * Checks the pass that wraps TeX-style math in HTML before Markdown is parsed. Delimiters become a
 * span or a div around the trimmed formula, while code, escaped dollars, empty formulas and
 * unclosed openers stay untouched.
 */
#include "math_preprocess.hpp"

#include <gtest/gtest.h>

namespace wren::math_preprocess {
namespace {

std::string inl(std::string_view f) { return "<span class=\"math-inline\">" + std::string(f) + "</span>"; }
std::string blk(std::string_view f) { return "<div class=\"math-block\">" + std::string(f) + "</div>"; }

TEST(PreprocessMath, DelimitersAndCode) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Dollar amounts are not special: `$5 and $6` pairs up as the formula `5 and`. A single-dollar
  // formula can't cross a newline, though `$$` can. Four spaces of indent stop `~~~` from opening
  // a fence, so the math below it is converted.
  const Case cases[] = {
      {"Price $5 and $6", "Price " + inl("5 and") + "6"},
      {"$$ $$", "$$ $$"},
      {"a $$x^2$$ b", "a " + blk("x^2") + " b"},
      {"\\[ a \\] and \\( b \\)", blk("a") + " and " + inl("b")},
      {"\\( \\) stays", "\\( \\) stays"},
      {"$$\nx\ny\n$$", blk("x\ny")},
      {"$$ x unclosed", "$$ x unclosed"},
      {"$a$b$", inl("a") + "b$"},
      {"\\$x\\$", "\\$x\\$"},
      {"\\\\$x$", "\\\\" + inl("x")},
      {"$a<b$", inl("a<b")},
      {"$x\ny$", "$x\ny$"},
      {"$a $$ b$", inl("a $$ b")},
      {"$a `$` b$", inl("a `$` b")},
      {"$\\$$ ok", inl("\\$") + " ok"},
      {"`$x$` and $y$", "`$x$` and " + inl("y")},
      {"``a ` $x$`` $y$", "``a ` $x$`` " + inl("y")},
      {"\\`$x$", "\\`" + inl("x")},
      {"~~~~\n$x$\n~~~\n$y$\n~~~~\n$z$", "~~~~\n$x$\n~~~\n$y$\n~~~~\n" + inl("z")},
      {"```\n$x$\n```\n$y$", "```\n$x$\n```\n" + inl("y")},
      {"   ```\n$x$\n```", "   ```\n$x$\n```"},
      {"    ~~~\n$x$\n~~~", "    ~~~\n" + inl("x") + "\n~~~"},
      {"```\r\n$x$\r\n```\r\n$y$\r\n", "```\r\n$x$\r\n```\r\n" + inl("y") + "\r\n"},
      {"$\u00a0x\u3000$", inl("x")},
      {"$$a `$$` b$$", blk("a `$$` b")},
      {"h\u00e9 $\u00e9$", "h\u00e9 " + inl("\u00e9")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(preprocess_math(c.text), c.expected);
  }
}

TEST(PreprocessMath, FindClosingSkipsEscapesAndCode) {
  // Results are offsets from the start of the text. In the third case the pair at 1 sits inside
  // backticks, so the answer is 4.
  EXPECT_EQ(find_closing("a$$", 0, "$$"), 1u);
  EXPECT_EQ(find_closing("\\$$$", 0, "$$"), 2u);
  EXPECT_EQ(find_closing("`$$`$$", 0, "$$"), 4u);
  // This closer itself begins with a backslash, so it must not be skipped as an escape.
  EXPECT_EQ(find_closing("a\n\nb\\]", 0, "\\]"), 4u);
  EXPECT_EQ(find_closing("$", 0, "$$"), std::nullopt);
  EXPECT_EQ(find_closing("$$", 1, "$$"), std::nullopt);
}

}  // namespace
}  // namespace wren::math_preprocess

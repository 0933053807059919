#include "svg_paste.hpp"

#include <gtest/gtest.h>

namespace wren::svg_paste {
namespace {

TEST(SvgPasteBlock, RecognisesDrawingsOnly) {
  struct Case {
    std::string text;
    std::optional<std::string> t;  // the trimmed text that ends up fenced, or none
  };
  const std::string file = "<?xml version=\"1.0\"?>\n<!-- by hand -->\n<SVG width=\"1\"><g/></SVG>";
  const Case cases[] = {
      {"\xEF\xBB\xBF \n" + file + "\n\t", file},
      {"<svg><rect/></svg>", "<svg><rect/></svg>"},
      {"<svg\n>x</svg>", "<svg\n>x</svg>"},
      {"<!-- a --> <!-- b --><svg></svg>", "<!-- a --> <!-- b --><svg></svg>"},
      {"prose <svg></svg>", std::nullopt},
      {"<svg></svg> tail", std::nullopt},
      {"<svgx></svgx>", std::nullopt},
      {"<svg/></svg>", std::nullopt},
      {"<svg/>", std::nullopt},
      {"<svg", std::nullopt},
      {"<?xml version=\"1.0\" <svg></svg>", std::nullopt},
      {"<!-- open <svg></svg>", std::nullopt},
      {"<?xml?>", std::nullopt},
      {"<!-- a -->abc", std::nullopt},
      {"\u00a0<svg></svg>\u00a0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = svg_paste_block(c.text, true);
    if (!c.t) {
      EXPECT_EQ(got, std::nullopt);
    } else {
      EXPECT_EQ(got, "```svg\n" + *c.t + "\n```\n");
    }
  }
}

TEST(SvgPasteBlock, MidLinePasteStartsWithLineFeed) {
  EXPECT_EQ(svg_paste_block("<svg></svg>", false), "\n```svg\n<svg></svg>\n```\n");
}

// A line of backticks inside the drawing (in a <desc>, a comment, a CDATA section) would close
// a fence of three and spill the rest of the drawing into the note as Markdown.
TEST(SvgPasteBlock, FenceOutlastsEveryBacktickLineOfTheDrawing) {
  struct Case {
    std::string drawing;
    std::string fence;
  };
  const Case cases[] = {
      {"<svg><desc>\n```\n</desc></svg>", "````"},
      {"<svg><desc>\r```\r</desc></svg>", "````"},
      {"<svg><desc>\n   `````\n</desc></svg>", "``````"},
      {"<svg><desc>a ``` b\n    ```\n</desc></svg>", "```"},
      {"<svg><!-- ``` --></svg>", "```"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawing);
    EXPECT_EQ(svg_paste_block(c.drawing, true), c.fence + "svg\n" + c.drawing + "\n" + c.fence + "\n");
  }
}

}  // namespace
}  // namespace wren::svg_paste

#include <gtest/gtest.h>

#include "citations/parse.hpp"

namespace wren::citations {
namespace {

using parse::parse_citations;

CitationItem item(std::string key, std::optional<std::string> locator = std::nullopt,
                  bool suppress = false) {
  return {std::move(key), std::move(locator), suppress};
}

TEST(ParseCitations, ReadsItemsLocatorsAndAuthorSuppression) {
  struct Case {
    std::string text;
    std::vector<CitationItem> items;
  };
  const std::vector<Case> cases{
      {"[@smith2020]", {item("smith2020")}},
      {"[@a; @b, p. 12]", {item("a"), item("b", "p. 12")}},
      {"[-@smith2020]", {item("smith2020", std::nullopt, true)}},
      {"[ @doe:2019/x_y.z-1 ,  chap. 3 ]", {item("doe:2019/x_y.z-1", "chap. 3")}},
      {"[@müller2020; -@ø, 4-5]", {item("müller2020"), item("ø", "4-5", true)}},
      {"[@a, see [12]", {item("a", "see [12")}},
  };
  for (const auto& c : cases) {
    const auto refs = parse_citations(c.text);
    ASSERT_EQ(refs.size(), 1u) << c.text;
    EXPECT_EQ(refs[0].items, c.items) << c.text;
    EXPECT_EQ(refs[0].start, 0u) << c.text;
    EXPECT_EQ(refs[0].end, c.text.find(']') + 1) << c.text;
  }
}

TEST(ParseCitations, LeavesWhatIsNoCitation) {
  for (std::string text : {
           "[see @x]",        // text before "@"
           "[@]",             // no key
           "[-@]",            //
           "[@x,]",           // a comma with nothing after it
           "[@x,   ]",        //
           "[@x y]",          // a space and another word
           "[@x; see @y]",    // one bad item spoils the bracket
           "[@x;]",           // an empty item
           "[]",              //
           "[   ]",           //
           "[@x](http://e.org)",  // a link
           "[@x][ref]",       // a reference link
           "\\[@x]",          // escaped
           "`[@x]`",          // code span
           "```\n[@x]\n```",  // fence
           "[@x",             // never closed
           "@x]",             //
       }) {
    EXPECT_TRUE(parse_citations(text).empty()) << text;
  }
}

TEST(ParseCitations, RejectedBracketIsReexaminedOneCharacterOn) {
  // The outer bracket fails to parse, so the inner marker is found at its own offset.
  const std::string text = "Read [this @x and [@y, p. 2] now.";
  const auto refs = parse_citations(text);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].start, text.find("[@y"));
  EXPECT_EQ(refs[0].end, text.find(" now"));
  EXPECT_EQ(refs[0].items, (std::vector{item("y", "p. 2")}));
}

TEST(ParseCitations, LinkIsSkippedUpToItsBracketOnly) {
  // A marker that is followed by "[" is a reference link, but the next bracket is examined.
  const auto refs = parse_citations("[@a][@b] and `[@c]` then [@d]");
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].items[0].key, "b");
  EXPECT_EQ(refs[1].items[0].key, "d");
}

TEST(ParseCitations, FindsEveryMarkerInTextOrder) {
  const std::string text = "A [@a]. B \\[@no] C [-@c, 3]; [x](y) [@d; @e]";
  const auto refs = parse_citations(text);
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(text.substr(refs[0].start, refs[0].end - refs[0].start), "[@a]");
  EXPECT_EQ(text.substr(refs[1].start, refs[1].end - refs[1].start), "[-@c, 3]");
  EXPECT_EQ(text.substr(refs[2].start, refs[2].end - refs[2].start), "[@d; @e]");
}

}  // namespace
}  // namespace wren::citations

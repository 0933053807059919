/*
 * Checks how citation markers such as [@key, p. 3] are found in Markdown text and split into
 * items. Hand-written cases cover accepted forms, rejected forms and exact byte offsets. A second,
 * simpler parser written in this test then serves as a reference, and both parsers must agree on
 * thousands of random texts.
 */
#include <gtest/gtest.h>

#include <random>

#include "citations/parse.hpp"
#include "graph.hpp"
#include "unicode.hpp"

namespace wren::citations {
namespace {

using parse::parse_citations;

CitationItem item(std::string key, std::optional<std::string> locator = std::nullopt,
                  bool suppress = false) {
  return {std::move(key), std::move(locator), suppress};
}

// A locator runs to the closing bracket or the next semicolon and is trimmed, so it may contain
// "[" itself. Offsets count bytes and the end lies one past the bracket, which matters for keys
// like "müller2020".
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

// The outer bracket opens at 5 and takes the first "]" as its end, but its text does not start
// with "@". The search resumes at 6, not after that "]", and so reaches the marker at 18, which
// ends at 28.
TEST(ParseCitations, RejectedBracketIsReexaminedOneCharacterOn) {
  // The outer bracket fails to parse, so the inner marker is found at its own offset.
  const std::string text = "Read [this @x and [@y, p. 2] now.";
  const auto refs = parse_citations(text);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].start, text.find("[@y"));
  EXPECT_EQ(refs[0].end, text.find(" now"));
  EXPECT_EQ(refs[0].items, (std::vector{item("y", "p. 2")}));
}

// [@a] is dropped because "[" follows it, yet the search goes on right behind it and accepts [@b].
// [@c] is inside a code span.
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

// The marker rules read directly: every bracket's inner text trimmed, split and parsed afresh.
std::optional<CitationItem> direct_item(std::string_view text) {
  text = unicode::trim(text);
  CitationItem out;
  // One minus sign is removed and "@" must follow directly, so "- @x" is no item.
  if (!text.empty() && text.front() == '-') {
    out.suppress_author = true;
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() != '@') return std::nullopt;
  text.remove_prefix(1);
  size_t key_end = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = unicode::decode(text, i);
    if (!(unicode::is_word_char(c) || c == '-' || c == '.' || c == '/' || c == ':')) break;
    // decode has already moved i past the accepted character, so key_end falls on a character
    // boundary. For "ü, 4" it is 2.
    key_end = i;
  }
  if (key_end == 0) return std::nullopt;
  out.key = std::string(text.substr(0, key_end));
  // For "@b, p. 12" the rest is ", p. 12" and the locator "p. 12". Text after the key without a
  // comma, or a comma with nothing behind it, rejects the item.
  const std::string_view rest = unicode::trim(text.substr(key_end));
  if (rest.empty()) return out;
  if (rest.front() != ',') return std::nullopt;
  const std::string_view locator = unicode::trim(rest.substr(1));
  if (locator.empty()) return std::nullopt;
  out.locator = std::string(locator);
  return out;
}

// Reference parser: it favours following the rules step by step over speed, rereading the inner
// text for each opening bracket.
std::vector<CitationRef> direct_parse(std::string_view text) {
  const auto code = graph::inline_code_ranges(text);
  std::vector<CitationRef> refs;
  for (size_t open = 0; open < text.size();) {
    if (text[open] != '[' || graph::in_code_range(code, open) || (open > 0 && text[open - 1] == '\\')) {
      ++open;
      continue;
    }
    const size_t close = text.find(']', open + 1);
    // With no "]" left, no later bracket can close either, so the scan ends.
    if (close == std::string_view::npos) break;
    const std::string_view inner = unicode::trim(text.substr(open + 1, close - open - 1));
    std::vector<CitationItem> items;
    bool valid = !inner.empty();
    // Splits at semicolons and stops at the first bad item. A trailing semicolon leaves an empty
    // last piece, which direct_item refuses, so "[@x;]" fails as a whole.
    for (size_t from = 0; valid;) {
      const size_t semicolon = inner.find(';', from);
      auto parsed = direct_item(inner.substr(from, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - from));
      valid = parsed.has_value();
      if (valid) items.push_back(std::move(*parsed));
      if (semicolon == std::string_view::npos) break;
      from = semicolon + 1;
    }
    if (!valid) {
      ++open;
      continue;
    }
    const size_t end = close + 1;
    // A well-formed marker followed by "(" or "[" is a link and is not recorded, but the scan
    // still moves past it. Only a malformed one is searched again from the next character.
    if (end >= text.size() || (text[end] != '(' && text[end] != '[')) refs.push_back({std::move(items), open, end});
    open = end;
  }
  return refs;
}

TEST(ParseCitations, AgreesWithTheRulesReadDirectlyOnRandomText) {
  // Pieces that meet every rule: brackets, items, locators, links, escapes, code spans, spaces.
  const std::vector<std::string> pieces{"[", "]", "@", "-", ";", ",", " ", "\t", "k", "ü", "x y", "(", "\\",
                                        "`", "@a", "-@b", ", p. 3", "; @c", "\u3000"};
  // The fixed seed yields the same texts on every run, so a failure can be repeated; the message
  // prints the text concerned.
  std::mt19937 rng(7);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    // Between 1 and 24 pieces per text, short enough that complete markers turn up often among the
    // broken ones.
    const size_t count = 1 + rng() % 24;
    for (size_t k = 0; k < count; ++k) text += pieces[rng() % pieces.size()];
    EXPECT_EQ(parse_citations(text), direct_parse(text)) << text;
  }
}

}  // namespace
}  // namespace wren::citations

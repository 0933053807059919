/*
 * Tables of short texts pin down how wiki links are found, parsed and rewritten, and how a note
 * gets its title. Code ranges matter to the search and the rewriting alike: both leave a link
 * alone when it opens inside one. A match carries byte offsets, so parsing needs the same text the
 * search was given.
 */
#include <gtest/gtest.h>

#include "graph.hpp"

namespace wren::graph {
namespace {

// Ranges are half-open byte offsets that include the backticks, so runs at 2 and 4 give 2 to 5. A
// run that is never closed reaches to the end of the text.
TEST(InlineCodeRanges, BacktickRuns) {
  struct Case {
    const char* text;
    std::vector<ByteRange> ranges;
  };
  const Case cases[] = {
      {"no code", {}},
      {"a `b` c", {{2, 5}}},
      {"`a` and `b`", {{0, 3}, {8, 11}}},
      // Run lengths are not matched against each other.
      {"`a`` b", {{0, 4}}},
      {"``a` b", {{0, 4}}},
      {"```\n`x`\n```\nafter", {{0, 11}}},
      {"```\ncode\n`````", {{0, 14}}},
      {"open ` never closed", {{5, 19}}},
      {"```\nunclosed fence", {{0, 18}}},
      // Inside a fence single runs are ignored; a fence inside a span keeps the span open.
      {"```\n` ``\n```", {{0, 12}}},
      {"`a ``` b ``` c` d", {{0, 15}}},
      {"~~~\n[[x]]\n~~~", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(inline_code_ranges(c.text), c.ranges);
  }
  // The end is exclusive, so 5 is outside; 10 is found only by going on to the second range.
  std::vector<ByteRange> ranges{{2, 5}, {8, 11}};
  EXPECT_FALSE(in_code_range(ranges, 1));
  EXPECT_TRUE(in_code_range(ranges, 2));
  EXPECT_TRUE(in_code_range(ranges, 4));
  EXPECT_FALSE(in_code_range(ranges, 5));
  EXPECT_TRUE(in_code_range(ranges, 10));
  EXPECT_FALSE(in_code_range(ranges, 11));
  EXPECT_FALSE(in_code_range({}, 0));
}

// The nearest closing pair ends a match, so a third closing bracket is left out. Offsets count
// bytes: ü takes two, so its link starts at 2 and, with a two-byte ä inside, ends at 8.
TEST(FindWikiLinks, Matches) {
  struct Case {
    const char* text;
    std::vector<WikiLinkMatch> matches;
  };
  const Case cases[] = {
      {"see [[Note]] and [[Other|x]]", {{"Note", 4, 12}, {"Other|x", 17, 28}}},
      {"[[[x]]", {{"[x", 0, 6}}},
      {"[ [x]] [x]", {}},
      {"[[a]b]]", {{"a]b", 0, 7}}},
      {"[[a]]]", {{"a", 0, 5}}},
      {"[[a", {}},
      {"[[a\nb]]", {{"a\nb", 0, 7}}},
      {"[[]]", {{"", 0, 4}}},
      {"`[[code]]` [[real]]", {{"real", 11, 19}}},
      {"```\n[[fenced]]\n```\n[[after]]", {{"after", 19, 28}}},
      {"an ` unclosed backtick [[hidden]]", {}},
      // Only the opening is tested against code.
      {"[[a `b]] c`", {{"a `b", 0, 8}}},
      {"ü[[ä]]", {{"ä", 2, 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(find_wiki_links(c.text), c.matches);
  }
}

// ASSERT cannot be used in a function that returns a value, so a wrong count is only recorded and
// an empty result has to leave before front().
std::optional<WikiLink> only_link(std::string_view text) {
  auto matches = find_wiki_links(text);
  EXPECT_EQ(matches.size(), 1u) << text;
  if (matches.empty()) return std::nullopt;
  return parse_wiki_link(text, matches.front());
}

// The target is the trimmed text before the first bar or hash; when that is empty there is no
// link, although the search reported a match. The context takes in every line the link touches,
// and lines count from 1.
TEST(ParseWikiLink, TargetContextAndLine) {
  struct Case {
    const char* text;
    std::optional<WikiLink> link;
  };
  const Case cases[] = {
      {"[[Note]]", WikiLink{"Note", "[[Note]]", 1}},
      {"first\n  see [[ Note | this ]] here  \nlast", WikiLink{"Note", "see [[ Note | this ]] here", 2}},
      {"[[Note#Intro]]", WikiLink{"Note", "[[Note#Intro]]", 1}},
      {"[[Note # Intro | label # x]]", WikiLink{"Note", "[[Note # Intro | label # x]]", 1}},
      {"a\nb [[multi\nline]] c\nd", WikiLink{"multi\nline", "b [[multi\nline]] c", 2}},
      {"[[]]", std::nullopt},
      {"[[#Intro]]", std::nullopt},
      {"[[ | label]]", std::nullopt},
      {"\n\n\n[[x]]", WikiLink{"x", "[[x]]", 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(only_link(c.text), c.link);
  }
}

// Unlike the parsed target, the destination keeps its hash part. Spaces, parentheses or angle
// brackets in it call for the bracketed form, where CR and LF each become a space.
TEST(RewriteWikiLinks, MarkdownLinks) {
  struct Case {
    const char* text;
    const char* rewritten;
  };
  const Case cases[] = {
      {"[[My Note|see]]", "[see](<My Note>)"},
      {"[[plain]]", "[plain](plain)"},
      {"[[a(b)]]", "[a(b)](<a(b)>)"},
      {"[[x|]]", "[](x)"},
      {"[[|label]]", "[label]()"},
      {"[[]]", "[]()"},
      {"[[Note#Intro]]", "[Note#Intro](Note#Intro)"},
      {"[[a<b> c]]", "[a<b> c](<a\\<b\\> c>)"},
      {"[[two\r\nlines]]", "[two\r\nlines](<two  lines>)"},
      {"[[no\u00a0break]]", "[no\u00a0break](<no\u00a0break>)"},
      {"text [[a]] `[[b]]` [[c|*d*]] end", "text [a](a) `[[b]]` [*d*](c) end"},
      {"no links", "no links"},
      {"[[open", "[[open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rewrite_wiki_links(c.text), c.rewritten);
  }
}

// A front matter title wins over the first level-one heading, and the stem is the fallback. Front
// matter that is never closed gives no title, and a hash must be followed by a space.
TEST(NoteTitle, FirstRuleThatApplies) {
  struct Case {
    const char* text;
    const char* title;
  };
  const Case cases[] = {
      {"---\ntitle: Project Plan\n---\n# Intro\n", "Project Plan"},
      {"---\nauthor: me\n---\n# Intro\n", "Intro"},
      {"---\nTitle: Upper\n---\n", "stem"},
      {"# Intro\n", "Intro"},
      {"text\n   #   Spaced  \n# Later", "Spaced"},
      {"## Second\n#Tight\n", "stem"},
      {"#\tTab\n", "stem"},
      {"# \n# Real", "Real"},  // "# " trims to "#"
      {"", "stem"},
      {"---\ntitle: x\nunclosed\n# Heading", "Heading"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(note_title(c.text, "stem"), c.title);
  }
}

// At most one ending is removed, in either case, and the rest is trimmed.
TEST(StripMarkdownExtension, Suffixes) {
  EXPECT_EQ(strip_markdown_extension("Note.md"), "Note");
  EXPECT_EQ(strip_markdown_extension("note.MARKDOWN"), "note");
  EXPECT_EQ(strip_markdown_extension(" Note .Md"), "Note");
  EXPECT_EQ(strip_markdown_extension("Note.txt"), "Note.txt");
  EXPECT_EQ(strip_markdown_extension(".md"), "");
  EXPECT_EQ(strip_markdown_extension("a.md.md"), "a.md");
}

}  // namespace
}  // namespace wren::graph

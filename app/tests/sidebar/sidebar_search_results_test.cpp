// How a content hit's snippet is highlighted, and which result sections and notices a search shows.
#include <gtest/gtest.h>

#include "sidebar/highlighted_snippet.hpp"
#include "sidebar/search_results.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;

// The offsets in a hit count bytes, so a range can cut a character in two. Each row checks that
// such a range gives up on highlighting, while a clean range splits the snippet into three runs.
TEST(HighlightedSnippet, SplitsOnlyOnCharacterBoundaries) {
  const std::string hello = "Hello w\u00f6rld";  // 12 bytes: the ö takes two
  const std::string combining = "cafe\u0301 au lait";  // e + combining acute: 'é' is bytes 3..6
  // The range is half open: `start` is the first highlighted byte and `end` is one past the last.
  // The expected runs are the text before, the highlighted text and the text after; a refused
  // range puts the whole snippet in the first run and leaves the others empty.
  struct Case {
    std::string snippet;
    uint32_t start, end;
    SnippetRuns expected;
  };
  // In `hello` the "w" is byte 6, the ö is bytes 7 and 8, and "d" is byte 11. So 6-11 highlights
  // "wörl" and leaves "d", while 6-8 stops between the two bytes of the ö and is refused. In
  // `combining`, 3-4 is a valid code point boundary yet still refused, so checking for UTF-8 lead
  // bytes alone would not pass.
  const Case cases[] = {
      {hello, 6, 12, {"Hello ", "w\u00f6rld", ""}},
      {hello, 6, 11, {"Hello ", "w\u00f6rl", "d"}},
      {hello, 8, 12, {hello, "", ""}},   // inside the ö
      {hello, 6, 8, {hello, "", ""}},    // ends inside the ö
      {hello, 0, 0, {hello, "", ""}},
      {hello, 6, 13, {hello, "", ""}},   // past the end
      {hello, 20, 30, {hello, "", ""}},
      {hello, 8, 6, {hello, "", ""}},    // end before start
      {hello, 0, 5, {"", "Hello", " w\u00f6rld"}},
      {combining, 3, 4, {combining, "", ""}},  // between the e and its accent
      {combining, 0, 4, {combining, "", ""}},
      {combining, 3, 6, {"caf", "e\u0301", " au lait"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(highlightedSnippet(c.snippet, c.start, c.end), c.expected) << c.snippet << " " << c.start << "-" << c.end;
  }
}

// The entries are identical, path included, since the tests depend on whether there are any files
// and not on which. With `files` at 0 the list is empty.
core::ContentSearchResults content(int files, bool truncated) {
  core::ContentSearchResults results{{}, truncated, 10};
  for (int i = 0; i < files; ++i) results.files.push_back({"/w/n.md", "n.md", "N", {{1, "x", 0, 1}}, 1});
  return results;
}

// Flattens the sections into lines so that one comparison checks headers, notices and their order.
// The two leading spaces keep a notice from passing for a header.
std::vector<std::string> describe(const std::vector<ResultsSection>& sections) {
  std::vector<std::string> lines;
  for (const auto& section : sections) {
    lines.push_back(section.header);
    for (const auto& notice : section.notices) lines.push_back("  " + notice);
  }
  return lines;
}

TEST(SearchResultsSections, SectionsAndNoticesFollowTheResultsAndTheSwitch) {
  const core::WorkspaceNode name{"n.md", "/w/n.md", "n.md", false, {}};
  const core::HistorySearchHit hit{"/w/n.md", "abc", 0, 1, "x", false};
  // The switch is separate from the results because they can disagree: it may be turned off while
  // hits from the last search are still held. An absent history result means that no history
  // search ran, which differs from one that ran and found nothing.
  struct Case {
    const char* what;
    WorkspaceSearchResults results;
    bool searchingHistory;
    std::vector<std::string> expected;
  };
  // The notice for an empty history needs another section beside it: with names and content found
  // it appears under "In History", but when nothing at all was found the list stays empty.
  const std::vector<Case> cases = {
      {"names only", {{name}, content(0, false), std::nullopt}, false, {"Files"}},
      {"nothing", {{}, content(0, false), std::nullopt}, false, {}},
      {"nothing, with an empty history", {{}, content(0, false), core::HistorySearchResults{{}, false}}, true, {}},
      {"content truncated", {{}, content(2, true), std::nullopt}, false, {"In Documents", std::string("  ") + kDocumentsTruncated}},
      {"history on, no history hits",
       {{name}, content(1, false), core::HistorySearchResults{{}, false}},
       true,
       {"Files", "In Documents", "In History", std::string("  ") + kNoHistoryMatches}},
      {"history hits, truncated",
       {{}, content(0, false), core::HistorySearchResults{{hit}, true}},
       true,
       {"In History", std::string("  ") + kHistoryTruncated}},
      {"history switched off hides its section at once",
       {{name}, content(0, false), core::HistorySearchResults{{hit}, false}},
       false,
       {"Files"}},
      {"no history search ran (no root)", {{name}, content(0, false), std::nullopt}, true, {"Files"}},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(resultsSections(c.results, c.searchingHistory)), c.expected) << c.what;
}

}  // namespace
}  // namespace wren::app

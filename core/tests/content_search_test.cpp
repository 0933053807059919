#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sched.h>

#include "parallel_in_order.hpp"
#include "temp_dir.hpp"
#include "workspace.hpp"

namespace wren::workspace {
namespace {

using wren::testing::TempDir;

ContentSearchResults ranked(const TempDir& dir, std::string_view query, bool whole_word = false,
                            uint32_t cap = RANKED_SEARCH_CAP) {
  return WorkspaceManager::search_content_ranked(dir.str(), query, whole_word, cap);
}

// The single hit of a one-line file, or none.
std::optional<ContentSearchHit> hit_in(std::string_view line, std::string_view query, bool whole_word) {
  TempDir dir;
  dir.write("n.md", line);
  auto results = ranked(dir, query, whole_word);
  if (results.files.empty()) return std::nullopt;
  EXPECT_EQ(results.files[0].hits.size(), 1u);
  return results.files[0].hits[0];
}

TEST(ContentSearch, HitOffsetsInTheTrimmedLine) {
  struct Case {
    const char* line;
    const char* query;
    bool whole_word;
    std::optional<ContentSearchHit> hit;
  };
  const Case cases[] = {
      {"ALPHA beta", "Alpha", false, ContentSearchHit{1, "ALPHA beta", 0, 5}},
      {"   \tALPHA beta  ", "beta", false, ContentSearchHit{1, "ALPHA beta", 6, 10}},
      {"x a b", " ", false, ContentSearchHit{1, "x a b", 1, 2}},
      {"\u00a0 word", "word", false, ContentSearchHit{1, "word", 0, 4}},
      // "İ" lower-cases to "i" + U+0307: a match ending inside it ends at its start.
      {"\u0130stanbul", "i", false, ContentSearchHit{1, "\u0130stanbul", 0, 0}},
      {"a\u0130b", "\u0130b", false, ContentSearchHit{1, "a\u0130b", 1, 4}},
      // The Kelvin sign lower-cases to "k"; other letters beyond ASCII never to ASCII.
      {"\u212aelvin", "kel", false, ContentSearchHit{1, "\u212aelvin", 0, 5}},
      {"CAF\u00c9 au lait", "\u00e9 AU", false, ContentSearchHit{1, "CAF\u00c9 au lait", 3, 8}},
      {"caf\u00e9", "cafe", false, std::nullopt},
      {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2", false, std::nullopt},
      {"\u039f\u0394\u039f\u03a3 x", "\u039f\u0394\u039f\u03a3", false,
       ContentSearchHit{1, "\u039f\u0394\u039f\u03a3 x", 0, 8}},
      {"concatenate", "cat", true, std::nullopt},
      {"cat_food", "cat", true, std::nullopt},
      {"concat cat", "cat", true, ContentSearchHit{1, "concat cat", 7, 10}},
      {"the cat.", "cat", true, ContentSearchHit{1, "the cat.", 4, 7}},
      {"(cat)", "cat", true, ContentSearchHit{1, "(cat)", 1, 4}},
      {"\u00e9cat cat\u00e9 cat2 cat", "cat", true, ContentSearchHit{1, "\u00e9cat cat\u00e9 cat2 cat", 17, 20}},
      {"aaa", "aa", true, std::nullopt},
      {"concatenate", "cat", false, ContentSearchHit{1, "concatenate", 3, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.query);
    EXPECT_EQ(hit_in(c.line, c.query, c.whole_word), c.hit);
  }
}

TEST(ContentSearch, LinesCountedAndOneHitPerLine) {
  TempDir dir;
  dir.write("n.md", "first\r\n\n   \nkey key\r\nnone\nlast key");
  auto results = ranked(dir, "key");
  ASSERT_EQ(results.files.size(), 1u);
  const auto& file = results.files[0];
  EXPECT_EQ(file.path, dir.str() + "/n.md");
  EXPECT_EQ(file.file_name, "n.md");
  EXPECT_EQ(file.title, "n");
  ASSERT_EQ(file.hits.size(), 2u);
  EXPECT_EQ(file.hits[0], (ContentSearchHit{4, "key key", 0, 3}));
  EXPECT_EQ(file.hits[1], (ContentSearchHit{6, "last key", 5, 8}));
  EXPECT_EQ(results.files_scanned, 1u);
  EXPECT_FALSE(results.truncated);
}

TEST(ContentSearch, RanksAndOrder) {
  TempDir dir;
  dir.write("title.md", "---\ntitle: All about cats\n---\nthe cat sat\n");
  dir.write("titleonly.md", "# Cat facts\n");  // title matches, heading hit: rank 0
  dir.write("cat.md", "nothing\n");  // the title (its stem) matches, no line does: not listed
  dir.write("heading.md", "## Cats\n");
  dir.write("tag.md", "text\n#cats are fun\n");
  dir.write("b.md", "cat\ncat\ncat\n");
  dir.write("a.md", "cat\ncat\ncat\n");
  dir.write("five.md", "cat\ncat\ncat\ncat\ncat\n");
  dir.write("bad.md", "cat \xff");
  dir.write(".git/hidden.md", "cat");
  auto results = ranked(dir, "CAT");
  std::vector<std::pair<std::string, uint32_t>> order;
  for (const auto& f : results.files) order.emplace_back(f.file_name, f.rank);
  EXPECT_EQ(order, (std::vector<std::pair<std::string, uint32_t>>{
                       {"title.md", 0}, {"titleonly.md", 0}, {"heading.md", 1}, {"tag.md", 1},
                       {"five.md", 2}, {"a.md", 2}, {"b.md", 2}}));
  EXPECT_EQ(results.files_scanned, 9u);
  EXPECT_EQ(results.files[1].hits.size(), 1u);  // the invalid file counts, the hidden folder is skipped
  EXPECT_EQ(results.files[0].title, "All about cats");

  EXPECT_TRUE(ranked(dir, "").files.empty());
  EXPECT_EQ(ranked(dir, "").files_scanned, 0u);
  EXPECT_TRUE(ranked(dir, "catalogue").files.empty());
}

TEST(ContentSearch, HitCap) {
  TempDir dir;
  std::string lines;
  for (int i = 0; i < 250; ++i) lines += "match\n";
  dir.write("a.md", lines);
  dir.write("b.md", lines);
  auto exact = ranked(dir, "match");
  EXPECT_EQ(exact.files.size(), 2u);
  EXPECT_EQ(exact.files[0].hits.size() + exact.files[1].hits.size(), 500u);
  EXPECT_TRUE(exact.truncated);  // reaching the cap counts, even with nothing beyond it

  dir.write("c.md", "match\n");
  auto capped = ranked(dir, "match", false, 300);
  ASSERT_EQ(capped.files.size(), 2u);
  EXPECT_EQ(capped.files[1].hits.size(), 50u);
  EXPECT_EQ(capped.files_scanned, 2u);
  EXPECT_TRUE(capped.truncated);

  auto under = ranked(dir, "match", false, 502);
  EXPECT_FALSE(under.truncated);
  EXPECT_EQ(under.files_scanned, 3u);
}

// Enough notes to be scanned on several threads: the cap still falls in walk order, counts
// only what it keeps, and ranks a cut note by the hits it kept.
TEST(ContentSearch, ManyNotesKeepWalkOrderAndTheCap) {
  TempDir dir;
  for (int i = 0; i < 1200; ++i) {
    const auto name = fmt::format("n{:04}.md", i);
    if (i % 3 == 0) {
      dir.write(name, "rareword once\nplain\n");
    } else if (i == 901) {
      dir.write(name, "rareword first\nrareword second\n## rareword heading after the cut\n");
    } else {
      dir.write(name, "nothing here\n");
    }
  }
  // 301 notes with one hit precede n0901; the cap of 303 keeps two of its three lines.
  auto capped = ranked(dir, "rareword", false, 303);
  EXPECT_TRUE(capped.truncated);
  EXPECT_EQ(capped.files_scanned, 902u);
  ASSERT_EQ(capped.files.size(), 302u);
  EXPECT_EQ(capped.files[0].path, join_path(dir.str(), "n0901.md"));  // most hits first
  EXPECT_EQ(capped.files[0].hits.size(), 2u);
  EXPECT_EQ(capped.files[0].rank, 2u);  // its heading hit lies past the cap
  for (size_t i = 1; i < capped.files.size(); ++i) {
    EXPECT_EQ(capped.files[i].path, join_path(dir.str(), fmt::format("n{:04}.md", (i - 1) * 3))) << i;
  }

  // The pool stops reading once the cap is reached; only its look-ahead may read past it.
  EXPECT_GE(capped.files_read, capped.files_scanned);
  EXPECT_LE(capped.files_read, capped.files_scanned + parallel::IN_ORDER_AHEAD);
  auto early = ranked(dir, "rareword", false, 2);
  EXPECT_EQ(early.files_scanned, 4u);
  EXPECT_LE(early.files_read, 4 + parallel::IN_ORDER_AHEAD);

  auto all = ranked(dir, "rareword", false, 10000);
  EXPECT_EQ(all.files_read, 1200u);
  EXPECT_FALSE(all.truncated);
  EXPECT_EQ(all.files_scanned, 1200u);
  ASSERT_EQ(all.files.size(), 401u);
  EXPECT_EQ(all.files[0].path, join_path(dir.str(), "n0901.md"));
  EXPECT_EQ(all.files[0].rank, 1u);
}

// Files are read into one buffer per thread: a large note is read to its end, and a small
// one read after it shows none of its bytes.
TEST(ContentSearch, LargeNoteReadWholeAndNothingLeftOver) {
  TempDir dir;
  std::string large;
  constexpr int kLines = 30'000;  // about 360 KB
  for (int i = 0; i < kLines; ++i) large += "filler line\n";
  dir.write("a-large.md", large + "needle at the end\n");
  dir.write("b-small.md", "tiny\n");
  const auto results = ranked(dir, "needle");
  ASSERT_EQ(results.files.size(), 1u);
  EXPECT_EQ(results.files[0].path, join_path(dir.str(), "a-large.md"));
  ASSERT_EQ(results.files[0].hits.size(), 1u);
  EXPECT_EQ(results.files[0].hits[0].line_number, static_cast<uint32_t>(kLines + 1));
  EXPECT_EQ(ranked(dir, "filler line").files.size(), 1u);
}

// Threads beyond the processors the process may use would only take turns.
TEST(ContentSearch, NoMoreThreadsThanUsableProcessors) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const auto usable = static_cast<size_t>(CPU_COUNT(&allowed));
  EXPECT_EQ(parallel::usable_processors(), usable);
  EXPECT_EQ(parallel::threads_for(100000), std::min(usable, parallel::MAX_THREADS));
  EXPECT_EQ(parallel::threads_for(511), 1u);

  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const size_t pinned = parallel::threads_for(100000);
  TempDir dir;
  dir.write("n.md", "one match\n");
  const auto results = ranked(dir, "match");
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(pinned, 1u);
  EXPECT_EQ(results.files.size(), 1u);
}

TEST(ContentSearch, PlainSearchFirstHitShortened) {
  TempDir dir;
  std::string long_line = "needle " + std::string(200, 'x');
  dir.write("a.md", "intro\n" + long_line + "\nneedle again\n");
  dir.write("b.md", "# needle heading\n");
  std::string accented;
  for (int i = 0; i < 130; ++i) accented += "\u00e9";
  dir.write("c.md", accented + " needle");
  auto results = WorkspaceManager::search_content(dir.str(), "NEEDLE", PLAIN_SEARCH_CAP);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0], (ContentSearchResult{dir.str() + "/b.md", "b.md", 1, "# needle heading"}));
  EXPECT_EQ(results[1].file_name, "a.md");
  EXPECT_EQ(results[1].line_number, 2u);
  EXPECT_EQ(results[1].snippet, long_line.substr(0, 120));
  std::string first_120;
  for (int i = 0; i < 120; ++i) first_120 += "\u00e9";
  EXPECT_EQ(results[2].snippet, first_120);

  // One file with more matching lines than the cap fills it alone.
  TempDir many;
  std::string lines;
  for (int i = 0; i < 150; ++i) lines += "hit\n";
  many.write("a.md", lines);
  many.write("b.md", "hit\n");
  EXPECT_EQ(WorkspaceManager::search_content(many.str(), "hit", PLAIN_SEARCH_CAP).size(), 1u);
}

}  // namespace
}  // namespace wren::workspace

/*
 * Checks the three-way line merge from its parts up to whole merges. A fixed table pins exact
 * hunks, merged text and conflict counts, while smaller tests pin line splitting and the check
 * that a list of changes really explains two texts. Seeded random texts then go through the raw
 * diff, which is measured against an independent table, and through merge_texts, whose hunks are
 * walked over the three inputs and the result. A last test runs the diff into its deadline and
 * requires a usable answer even then.
 */
#include "merge3.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace wren::merge3 {
namespace {

using K = MergeHunkKind;

// Ends every item with a line feed, so the cases about an open last line or a carriage return
// spell their texts as plain literals instead.
std::string lines(std::initializer_list<const char*> items) {
  std::string text;
  for (const char* item : items) text += std::string(item) + "\n";
  return text;
}

struct HunkCase {
  const char* name;
  std::string base, yours, disk;
  std::vector<MergeHunk> hunks;
  std::string merged;
  uint32_t conflicts;
};

TEST(MergeTexts, HunkTable) {
  const std::vector<HunkCase> cases = {
      {"each side changes its own part", lines({"a", "b", "c"}), lines({"a", "B", "c"}),
       lines({"a", "b", "c", "d"}),
       {{K::Yours, 1, 1, 1, 1, 1, 1, 1, 1}, {K::OnDisk, 3, 0, 3, 0, 3, 1, 3, 1}},
       lines({"a", "B", "c", "d"}), 0},
      {"both change one line differently", lines({"a", "b", "c"}), lines({"a", "X", "c"}),
       lines({"a", "Y", "c"}), {{K::Conflict, 1, 1, 1, 1, 1, 1, 1, 1}}, lines({"a", "X", "c"}), 1},
      {"the identical change", lines({"a", "b", "c"}), lines({"a", "Z", "c"}),
       lines({"a", "Z", "c"}), {{K::Same, 1, 1, 1, 1, 1, 1, 1, 1}}, lines({"a", "Z", "c"}), 0},
      {"both delete the same line", lines({"a", "b", "c"}), lines({"a", "c"}), lines({"a", "c"}),
       {{K::Same, 1, 1, 1, 0, 1, 0, 1, 0}}, lines({"a", "c"}), 0},
      {"adjacent lines touch", lines({"a", "b", "c", "d"}), lines({"a", "X", "c", "d"}),
       lines({"a", "b", "Y", "d"}), {{K::Conflict, 1, 2, 1, 2, 1, 2, 1, 2}},
       lines({"a", "X", "c", "d"}), 1},
      {"insertions at one place", lines({"a", "b"}), lines({"a", "X", "b"}),
       lines({"a", "Y", "b"}), {{K::Conflict, 1, 0, 1, 1, 1, 1, 1, 1}}, lines({"a", "X", "b"}), 1},
      {"a last line without a line feed differs", "a", "a\nb", "a",
       {{K::Yours, 0, 1, 0, 2, 0, 1, 0, 2}}, "a\nb", 0},
      {"empty base and yours", "", "", lines({"x", "y"}), {{K::OnDisk, 0, 0, 0, 0, 0, 2, 0, 2}},
       lines({"x", "y"}), 0},
      {"offsets carry to later hunks", lines({"1", "2", "3", "4", "5", "6"}),
       lines({"2", "3", "4", "5", "6"}), lines({"1", "2", "3", "4", "5", "X", "6"}),
       {{K::Yours, 0, 1, 0, 0, 0, 1, 0, 0}, {K::OnDisk, 5, 0, 4, 0, 5, 1, 4, 1}},
       lines({"2", "3", "4", "5", "X", "6"}), 0},
      {"a deletion against an edit of the line", lines({"a", "b", "c"}), lines({"a", "c"}),
       lines({"a", "B", "c"}), {{K::Conflict, 1, 1, 1, 0, 1, 1, 1, 0}}, lines({"a", "c"}), 1},
      {"a carriage return is part of the line", "a\r\nb\r\n", "a\nb\r\n", "a\r\nb\r\n",
       {{K::Yours, 0, 1, 0, 1, 0, 1, 0, 1}}, "a\nb\r\n", 0},
      {"disk grows a group that yours started", lines({"a", "b", "c", "d", "e"}),
       lines({"a", "B", "c", "d", "e"}), lines({"a", "b", "C", "D", "e"}),
       {{K::Conflict, 1, 3, 1, 3, 1, 3, 1, 3}}, lines({"a", "B", "c", "d", "e"}), 1},
      {"nothing changed", lines({"a"}), lines({"a"}), lines({"a"}), {}, lines({"a"}), 0},
  };
  for (const HunkCase& c : cases) {
    SCOPED_TRACE(c.name);
    MergeResult result = merge_texts(c.base, c.yours, c.disk);
    EXPECT_EQ(result.hunks, c.hunks);
    EXPECT_EQ(result.merged, c.merged);
    EXPECT_EQ(result.conflict_count, c.conflicts);
  }
}

TEST(LineChanges, VerificationRejectsInconsistentChanges) {
  const std::vector<std::string_view> base = {"a\n", "b\n", "c\n"};
  const std::vector<std::string_view> other = {"a\n", "X\n", "c\n", "d\n"};
  struct Case {
    const char* name;
    std::vector<Change> changes;
    bool consistent;
  };
  // The four numbers are base start and length, then other start and length. Lines outside the
  // changes must pair up one to one and be equal, but the list need not be the shortest, so one
  // change over everything passes. {1, 1, 1, 1} alone fails because one base line would remain
  // against two in the other text.
  const std::vector<Case> cases = {
      {"the true changes", {{1, 1, 1, 1}, {3, 0, 3, 1}}, true},
      {"one change over everything", {{0, 3, 0, 4}}, true},
      {"a changed line left out", {{3, 0, 3, 1}}, false},
      {"the tail left out", {{1, 1, 1, 1}}, false},
      {"unchanged runs of different length", {{1, 1, 2, 0}, {3, 0, 3, 1}}, false},
      {"out of order", {{3, 0, 3, 1}, {1, 1, 1, 1}}, false},
      {"past the end of the base", {{1, 1, 1, 1}, {3, 1, 3, 1}}, false},
      {"past the end of the other text", {{1, 1, 1, 4}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detail::changes_are_consistent(base, other, c.changes), c.consistent);
  }
  EXPECT_TRUE(detail::changes_are_consistent(base, base, {}));
}

TEST(SplitLines, KeepsLineEndsAndALastOpenLine) {
  EXPECT_TRUE(split_lines("").empty());
  // The line end stays in the view, so "a\r\n" and "a\n" are different lines. A final line feed
  // opens no further empty line.
  EXPECT_EQ(split_lines("a\r\n\nb"), (std::vector<std::string_view>{"a\r\n", "\n", "b"}));
  EXPECT_EQ(split_lines("a\n"), (std::vector<std::string_view>{"a\n"}));
}

// The number of lines an optimal alignment leaves unmatched, by the textbook table.
size_t unmatched_lines(const std::vector<std::string_view>& a,
                       const std::vector<std::string_view>& b) {
  // Cell [i][j] holds the longest common subsequence of the lines from i in a and from j in b. The
  // extra row and column of zeros stand for an empty remainder.
  std::vector<std::vector<size_t>> common(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  // Filled from the end because a cell reads its neighbours at i + 1 and j + 1. The test i-- > 0
  // lets an unsigned index stop after zero.
  for (size_t i = a.size(); i-- > 0;)
    for (size_t j = b.size(); j-- > 0;)
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                  : std::max(common[i + 1][j], common[i][j + 1]);
  // A matched line counts once in both texts, hence the factor two. For a, b, c against a, X, c
  // the result is 3 + 3 - 2 * 2 = 2: one line removed and one added.
  return a.size() + b.size() - 2 * common[0][0];
}

// Every line of the three texts and the result is where the hunks say it is.
void expect_hunks_describe_texts(const std::string& base_text, const std::string& yours_text,
                                 const std::string& disk_text, const MergeResult& result) {
  auto base = split_lines(base_text), yours = split_lines(yours_text),
       disk = split_lines(disk_text), merged = split_lines(result.merged);
  auto equal = [](const std::vector<std::string_view>& x, size_t xs,
                  const std::vector<std::string_view>& y, size_t ys, size_t n) {
    // The bounds come first, so a range ending past either text fails without being read.
    return xs + n <= x.size() && ys + n <= y.size() &&
           std::equal(x.begin() + xs, x.begin() + xs + n, y.begin() + ys);
  };
  // Positions just behind the previous hunk in base, yours, disk and result.
  size_t b = 0, y = 0, d = 0, r = 0;
  uint32_t conflicts = 0;
  for (const MergeHunk& h : result.hunks) {
    // The lines between two hunks are unchanged, so this one length has to fit all four texts and
    // lead to the start of the hunk in each.
    size_t run = h.base_start - b;
    ASSERT_TRUE(equal(base, b, yours, y, run) && equal(base, b, disk, d, run) &&
                equal(base, b, merged, r, run));
    ASSERT_EQ(h.yours_start, y + run);
    ASSERT_EQ(h.disk_start, d + run);
    ASSERT_EQ(h.result_start, r + run);
    const size_t len = h.base_len;
    // A one-sided hunk claims that the other side still has the base lines. If it did not, the
    // kind would hide a change that side made.
    if (h.kind == K::Yours) {
      ASSERT_TRUE(equal(base, h.base_start, disk, h.disk_start, len));
    } else if (h.kind == K::OnDisk) {
      ASSERT_TRUE(equal(base, h.base_start, yours, h.yours_start, len));
    } else if (h.kind == K::Same) {
      ASSERT_EQ(h.yours_len, h.disk_len);
      ASSERT_TRUE(equal(yours, h.yours_start, disk, h.disk_start, h.yours_len));
    }
    if (h.kind == K::Conflict) ++conflicts;
    // Disk lines reach the result through OnDisk hunks alone; Yours, Same and Conflict take the
    // lines of yours.
    const auto& chosen = h.kind == K::OnDisk ? disk : yours;
    size_t chosen_start = h.kind == K::OnDisk ? h.disk_start : h.yours_start;
    size_t chosen_len = h.kind == K::OnDisk ? h.disk_len : h.yours_len;
    ASSERT_EQ(h.result_len, chosen_len);
    ASSERT_TRUE(equal(chosen, chosen_start, merged, h.result_start, chosen_len));
    b = h.base_start + h.base_len;
    y = h.yours_start + h.yours_len;
    d = h.disk_start + h.disk_len;
    r = h.result_start + h.result_len;
  }
  // Without this check on the tail, a change missing after the last hunk would go unnoticed.
  size_t rest = base.size() - b;
  ASSERT_EQ(yours.size() - y, rest);
  ASSERT_EQ(disk.size() - d, rest);
  ASSERT_EQ(merged.size() - r, rest);
  ASSERT_TRUE(equal(base, b, yours, y, rest) && equal(base, b, disk, d, rest) &&
              equal(base, b, merged, r, rest));
  ASSERT_EQ(result.conflict_count, conflicts);
}

// One seeded generator feeds all texts, so adding, removing or reordering a draw changes every
// text that follows.
class RandomTexts {
 public:
  explicit RandomTexts(uint32_t seed) : rng_(seed) {}

  // A few distinct lines, so that equal lines repeat and alignments are ambiguous.
  std::string line() {
    // The "a" without a line feed joins whatever is appended next: "a" and "b\n" give the single
    // line "ab\n". At the end of a text it makes an open last line.
    static const char* const pool[] = {"a\n", "b\n", "c\n", "\n", "a", "a\r\n", "long line\n"};
    return pool[pick(std::size(pool))];
  }
  std::string text(size_t max_lines) {
    std::string out;
    for (size_t n = pick(max_lines + 1); n > 0; --n) out += line();
    return out;
  }
  // The base with a few lines deleted, replaced or inserted.
  std::string edit(const std::string& base) {
    std::vector<std::string_view> in = split_lines(base);
    std::string out;
    for (std::string_view l : in) {
      // Of eight equally likely draws, one deletes the line, one replaces it, one inserts before
      // it and five keep it.
      switch (pick(8)) {
        case 0: break;
        case 1: out += line(); break;
        case 2: out += line(); out += l; break;
        default: out += l;
      }
    }
    // The loop inserts only before existing lines, so this is what can add one at the end or to an
    // empty base.
    if (pick(4) == 0) out += line();
    return out;
  }
  // The distribution includes both ends, so n must be at least 1; zero would wrap n - 1 to the
  // largest value.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

 private:
  std::mt19937 rng_;
};

TEST(MergeTexts, RandomTextsKeepTheMergeLaws) {
  RandomTexts random(20261215);
  for (int round = 0; round < 1000; ++round) {
    // Now and then longer texts, so the diff splits its search several levels deep.
    const size_t size = round % 10 == 0 ? 160 : 24;
    std::string base = random.text(size);
    std::string yours = random.pick(3) == 0 ? random.text(size) : random.edit(base);
    std::string disk = random.pick(3) == 0 ? random.text(size) : random.edit(base);
    SCOPED_TRACE(::testing::Message() << "round " << round << " base " << ::testing::PrintToString(base)
                                    << " yours " << ::testing::PrintToString(yours) << " disk "
                                    << ::testing::PrintToString(disk));

    for (const std::string* other : {&yours, &disk}) {
      auto a = split_lines(base), b = split_lines(*other);
      std::vector<Change> raw = detail::myers_changes(a, b, DIFF_DEADLINE);
      ASSERT_TRUE(detail::changes_are_consistent(a, b, raw));
      size_t changed = 0;
      for (size_t t = 0; t < raw.size(); ++t) {
        changed += raw[t].base_len + raw[t].other_len;
        // Two changes that touch in both texts should have been reported as one.
        if (t > 0) {
          const Change& prev = raw[t - 1];
          ASSERT_FALSE(prev.base_start + prev.base_len == raw[t].base_start &&
                       prev.other_start + prev.other_len == raw[t].other_start);
        }
      }
      // Consistency alone would accept one change over everything; the count proves that the diff
      // is also minimal.
      ASSERT_EQ(changed, unmatched_lines(a, b));
      ASSERT_EQ(line_changes(a, b), raw);
    }

    MergeResult merged = merge_texts(base, yours, disk);
    expect_hunks_describe_texts(base, yours, disk, merged);
    EXPECT_EQ(merge_texts(base, base, disk).merged, disk);
    EXPECT_EQ(merge_texts(base, yours, base).merged, yours);
    MergeResult agreed = merge_texts(base, yours, yours);
    EXPECT_EQ(agreed.merged, yours);
    EXPECT_EQ(agreed.conflict_count, 0u);
    // A failed ASSERT in the helper returns from the helper alone, and EXPECT carries on, so the
    // test stops here after the first bad round.
    if (HasFailure()) return;
  }
}

TEST(LineChanges, PathologicalInputEndsSoonAfterTheDeadlineWithAConsistentResult) {
  // Long texts over two line values: the shortest edit script is long and costly to find.
  std::mt19937 rng(7);
  auto noise = [&](size_t n) {
    std::string text;
    for (size_t t = 0; t < n; ++t) text += rng() % 2 ? "a\n" : "b\n";
    return text;
  };
  const std::string base = noise(100000), other = noise(100000);
  const auto a = split_lines(base), b = split_lines(other);
  // A long deadline leaves room for a busy machine to deschedule the test.
  const auto deadline = std::chrono::seconds(1);

  auto started = std::chrono::steady_clock::now();
  std::vector<Change> changes = line_changes(a, b, deadline);
  auto elapsed = std::chrono::steady_clock::now() - started;

  // A search that finished early would leave the cut-off path untested, so the lower bound matters
  // as much as the upper one.
  EXPECT_GE(elapsed, deadline) << "the input no longer reaches the deadline";
  EXPECT_LT(elapsed, 2 * deadline);
  EXPECT_TRUE(detail::changes_are_consistent(a, b, changes));

  const auto shorter = std::chrono::milliseconds(100);
  EXPECT_TRUE(detail::changes_are_consistent(a, b, detail::myers_changes(a, b, shorter)));
  // Yours equals the base, so the result must be the disk text however coarse the cut-off diff is:
  // fewer matched lines make larger hunks, not different text.
  MergeResult result = merge_texts(base, base, other, shorter);
  EXPECT_EQ(result.merged, other);
  EXPECT_EQ(result.conflict_count, 0u);
  expect_hunks_describe_texts(base, base, other, result);
}

}  // namespace
}  // namespace wren::merge3

// The back and forward list of a window's files.
#include <gtest/gtest.h>

#include "document/navigation_history.hpp"

namespace wren::app {
namespace {

// Checks the history as a list of entries plus a current index. Scripted steps are replayed on a
// new history and the end state is compared with a table; a second test covers the targets and
// seeding directly. The history opens nothing itself: a caller reads a target, tries to open it,
// and reports a step only once that worked. The path matters for open steps alone.
struct Step {
  enum Kind { open, back, forward, backFailed, clear } kind;
  std::string path = {};
};

NavigationHistory replay(const std::vector<Step>& steps) {
  NavigationHistory history;
  for (const auto& step : steps) {
    switch (step.kind) {
      case Step::open: history.record(step.path); break;
      case Step::back: history.steppedBack(); break;
      case Step::forward: history.steppedForward(); break;
      case Step::backFailed: break;  // the target could not be opened: the window moves nothing
      case Step::clear: history.clear(); break;
    }
  }
  return history;
}

TEST(NavigationHistory, Table) {
  using S = Step;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> entries;
    int index;
    bool canBack, canForward;
  };
  // In the first row, two steps back from C move the index from 2 to 0; recording D then drops B
  // and C and appends D at index 1. Only a repeat of the current entry is skipped, so A, B, A
  // stays three long. An empty history has index -1.
  const std::vector<Case> cases = {
      {"A, B, C, back, back, D", {{S::open, "A"}, {S::open, "B"}, {S::open, "C"}, {S::back}, {S::back}, {S::open, "D"}},
       {"A", "D"}, 1, true, false},
      {"the current file is not added twice", {{S::open, "A"}, {S::open, "A"}}, {"A"}, 0, false, false},
      {"A, B, A keeps three entries", {{S::open, "A"}, {S::open, "B"}, {S::open, "A"}}, {"A", "B", "A"}, 2, true, false},
      {"a failed back keeps the index", {{S::open, "A"}, {S::open, "B"}, {S::backFailed}}, {"A", "B"}, 1, true, false},
      {"back then forward", {{S::open, "A"}, {S::open, "B"}, {S::back}}, {"A", "B"}, 0, false, true},
      {"a new file clears", {{S::open, "A"}, {S::open, "B"}, {S::clear}}, {}, -1, false, false},
      {"back at the start does nothing", {{S::open, "A"}, {S::back}, {S::back}}, {"A"}, 0, false, false},
      {"opening the current file after back drops the forward part",
       {{S::open, "A"}, {S::open, "B"}, {S::back}, {S::open, "A"}}, {"A"}, 0, false, false},
  };
  for (const auto& c : cases) {
    const auto history = replay(c.steps);
    EXPECT_EQ(history.entries(), c.entries) << c.what;
    EXPECT_EQ(history.index(), c.index) << c.what;
    EXPECT_EQ(history.canGoBack(), c.canBack) << c.what;
    EXPECT_EQ(history.canGoForward(), c.canForward) << c.what;
  }
}

TEST(NavigationHistory, TargetsAndSeeding) {
  NavigationHistory history;
  EXPECT_EQ(history.backTarget(), std::nullopt);
  history.seed("A");
  history.seed("B");
  EXPECT_EQ(history.entries(), std::vector<std::string>{"A"}) << "only an empty history is seeded";
  history.record("B");
  // Reading a target does not move the index; only steppedBack does, from 1 to 0 here, which makes
  // B the forward target.
  EXPECT_EQ(history.backTarget(), "A");
  EXPECT_EQ(history.forwardTarget(), std::nullopt);
  history.steppedBack();
  EXPECT_EQ(history.forwardTarget(), "B");
}

}  // namespace
}  // namespace wren::app

// The sidebar's search: one search per burst of keys, the newest query's results only, an
// emptied field that stays empty, and the history searched only when asked and possible.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "sidebar/workspace_search.hpp"
#include "support/manual_scheduler.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
namespace core = wrenfold_core;

// A backend whose answer names the query, and that can hold one query back until released.
struct FakeSearch {
  // Guards requests alone, which the workers append to while the test thread counts.
  std::mutex mutex;
  std::vector<SearchRequest> requests;
  std::string heldQuery;
  std::promise<void> release;
  // A shared future can be waited on by several searches at once, and stays ready after the one
  // release. It must stand below release, whose future it takes while being initialized.
  std::shared_future<void> released = release.get_future().share();
  bool failing = false;

  // The returned function keeps a pointer to this fake, so the fake has to outlive the searches
  // that run it.
  SearchBackend backend() {
    return [this](const SearchRequest& request) -> std::optional<WorkspaceSearchResults> {
      {
        std::lock_guard lock(mutex);
        requests.push_back(request);
      }
      // The request is already recorded and the lock is gone by now, so count() sees a held search
      // as started and other searches can still run.
      if (request.query == heldQuery) released.wait();
      if (failing) return std::nullopt;
      WorkspaceSearchResults results;
      results.files.push_back({request.query + ".md", "/w/" + request.query + ".md", request.query + ".md", false, {}});
      // An asked history search yields a present but empty result, so a test can tell asked from
      // not asked by has_value() alone.
      if (request.historyRoot) results.history = core::HistorySearchResults{{}, false};
      return results;
    };
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return requests.size();
  }
};

class WorkspaceSearchTest : public ::testing::Test {
 protected:
  std::shared_ptr<WorkspaceSearch> make(std::optional<std::string> root = "/w") {
    return WorkspaceSearch::create({clock, workers, main}, fake.backend(), [root] { return root; });
  }
  // Drains the main queue until `done` holds (results come back from the workers).
  template <class Done>
  void waitFor(Done done) {
    // Gives up after 5000 rounds, at least five seconds, without failing, so a test has to check
    // the condition again itself.
    for (int i = 0; i < 5000 && !done(); ++i) {
      main.drain();
      std::this_thread::sleep_for(1ms);
    }
    main.drain();
  }
  // Until the main thread has run the task a released (or failed) search posted.
  void waitForLateResult() {
    bool ran = false;
    waitFor([&] { return ran = ran || main.drain() > 0; });
    EXPECT_TRUE(ran) << "no result came back";
  }
  static std::string shownName(const WorkspaceSearch& search) {
    return search.results().files.empty() ? "" : search.results().files[0].name;
  }

  // Members are destroyed from the bottom up, so the workers go before the fake and the queue
  // their tasks use.
  FakeSearch fake;
  ManualScheduler clock;
  ManualMainQueue main;
  // Two workers, because a held search occupies one of them and the newer search needs the other.
  WorkerQueue workers{2};
};

TEST_F(WorkspaceSearchTest, KeysWithinTheWaitRunOneSearchForTheLastQuery) {
  auto search = make();
  search->search("a");
  clock.advance(200ms);
  search->search("ab");
  // Each key starts the wait again: "ab" comes at 200 ms, so its search is due at 500 ms. This
  // step reaches 499 ms, well past the 300 ms at which "a" alone would have run.
  clock.advance(299ms);
  EXPECT_EQ(fake.count(), 0u);
  clock.advance(1ms);
  waitFor([&] { return !search->results().files.empty(); });
  ASSERT_EQ(fake.count(), 1u);
  EXPECT_EQ(fake.requests[0].query, "ab");
  EXPECT_EQ(shownName(*search), "ab.md");
}

TEST_F(WorkspaceSearchTest, ASlowOlderSearchNeverReplacesANewerOne) {
  fake.heldQuery = "ab";
  auto search = make();
  search->search("ab");
  clock.advance(300ms);
  // The older search must be running on a worker before the next query is typed, or there would be
  // no late result to drop.
  waitFor([&] { return fake.count() == 1; });
  search->search("abc");
  clock.advance(300ms);
  waitFor([&] { return shownName(*search) == "abc.md"; });
  ASSERT_EQ(shownName(*search), "abc.md");
  // Released only once "abc" is on screen, which makes the results of "ab" the later ones to
  // arrive.
  fake.release.set_value();
  waitForLateResult();
  EXPECT_EQ(shownName(*search), "abc.md") << "the late results of \"ab\" were dropped";
  EXPECT_EQ(search->resultsQuery(), "abc");
}

TEST_F(WorkspaceSearchTest, AnEmptiedFieldStaysEmptyWhenARunningSearchFinishes) {
  fake.heldQuery = "ab";
  auto search = make();
  // Puts something on screen first, so that the clearing below has results to remove.
  search->search("x");
  clock.advance(300ms);
  waitFor([&] { return shownName(*search) == "x.md"; });
  search->search("ab");
  clock.advance(300ms);
  waitFor([&] { return fake.count() == 2; });
  search->search("");
  EXPECT_TRUE(search->results().files.empty()) << "cleared at once";
  fake.release.set_value();
  waitForLateResult();
  EXPECT_EQ(search->results(), WorkspaceSearchResults{});
}

TEST_F(WorkspaceSearchTest, ClearingCancelsAWaitingSearch) {
  auto search = make();
  search->search("ab");
  search->search("");
  // Well past the 300 ms wait, so a search that was still pending would have been counted.
  clock.advance(1s);
  main.drain();
  EXPECT_EQ(fake.count(), 0u);
}

TEST_F(WorkspaceSearchTest, AFailedSearchKeepsThePreviousResults) {
  auto search = make();
  search->search("ab");
  clock.advance(300ms);
  waitFor([&] { return shownName(*search) == "ab.md"; });
  fake.failing = true;
  // Holding the failing search lets the test know it has started before it is released to fail.
  fake.heldQuery = "abc";
  search->search("abc");
  clock.advance(300ms);
  waitFor([&] { return fake.count() == 2; });
  fake.release.set_value();
  waitForLateResult();
  EXPECT_EQ(shownName(*search), "ab.md");
}

TEST_F(WorkspaceSearchTest, HistoryIsSearchedOnlyWhileSwitchedOnAndWithARoot) {
  struct Case {
    bool switchOn;
    std::optional<std::string> root;
    bool historyAsked;
  };
  const Case cases[] = {{false, "/w", false}, {true, "/w", true}, {true, std::nullopt, false}};
  for (const auto& c : cases) {
    // The fake is shared by the three cases, so its requests are emptied to keep the count at one
    // and index 0 on the current case.
    fake.requests.clear();
    auto search = make(c.root);
    search->setSearchingHistory(c.switchOn);
    search->search("ab");
    clock.advance(300ms);
    waitFor([&] { return !search->results().files.empty(); });
    ASSERT_EQ(fake.count(), 1u);
    EXPECT_EQ(fake.requests[0].historyRoot.has_value(), c.historyAsked) << c.switchOn << " " << c.root.has_value();
    EXPECT_EQ(search->results().history.has_value(), c.historyAsked);
  }
}

TEST_F(WorkspaceSearchTest, SwitchingHistoryOffRunsTheQueryAgainWithoutIt) {
  auto search = make();
  search->setSearchingHistory(true);
  search->search("ab");
  clock.advance(300ms);
  waitFor([&] { return search->results().history.has_value(); });
  // No new search() call follows: the switch itself has to bring about the second request, after
  // the same 300 ms wait.
  search->setSearchingHistory(false);
  clock.advance(300ms);
  waitFor([&] { return !search->results().history.has_value(); });
  ASSERT_EQ(fake.count(), 2u);
  EXPECT_FALSE(fake.requests[1].historyRoot);
  EXPECT_FALSE(search->results().history);
}

}  // namespace
}  // namespace wren::app

namespace wren::app {
namespace {

// The session's own backend on the real core: names and ranked content come back together, and
// a session without a folder answers nothing, so the results on screen stay.
TEST(SessionSearchBackend, NamesAndContentTogetherOrNothing) {
  wren::testing::TempDir data, notes;
  notes.write("alpha.md", "# Alpha\n\nA word about beta.\n");
  notes.write("beta.md", "# Beta\n\nNothing else.\n");
  auto core = std::make_shared<core::WrenCore>(data.str());
  auto session = core->newSession();
  const SearchBackend unrooted = sessionSearchBackend(session, core);
  EXPECT_EQ(unrooted(SearchRequest{"beta", std::nullopt}), std::nullopt);

  session->setWorkspaceRoot(notes.str());
  const auto results = sessionSearchBackend(session, core)(SearchRequest{"beta", std::nullopt});
  ASSERT_TRUE(results);
  ASSERT_EQ(results->files.size(), 1u);
  EXPECT_EQ(results->files[0].name, "beta.md");
  // Two files hold the word, alpha.md in its text and beta.md in its heading, while only beta.md
  // matches by name.
  ASSERT_EQ(results->content.files.size(), 2u);
  EXPECT_FALSE(results->history);
}

}  // namespace
}  // namespace wren::app

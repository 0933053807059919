// The backlinks and tag index behind the sidebar's sections: debounced, the newest request's
// result only, cleared at once without a root or path, and the tag selection's rules.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "sidebar/backlinks_model.hpp"
#include "support/manual_scheduler.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
namespace core = wrenfold_core;

// Time moves only through `clock`, queries run on real worker threads, and results arrive when the
// test drains `main`. A test therefore advances the clock past the delay and then calls waitFor.
class BacklinksModelTest : public ::testing::Test {
 protected:
  // Backlinks name the target; the tag index is whatever `tags` holds. A target or root equal to
  // `held` waits until released.
  LinkIndexBackend backend() {
    return {[this](const std::string&, const std::string& path) {
              ++backlinkCalls;
              // Blocks a worker thread, not the test. With two workers, a newer request can finish
              // while the held one waits.
              if (path == held) released.wait();
              if (path == "/w/broken.md") throw core::WrenError(core::WrenError::Generic{"no"});
              return std::vector<core::Backlink>{{"/w/from.md", "From " + path, "[[x]]", 1}};
            },
            [this](const std::string& root) {
              ++tagCalls;
              if (root == held) released.wait();
              return root == "/other" ? std::vector<core::TagEntry>{{"other", 1, {"/other/o.md"}}} : tags;
            }};
  }
  template <class Done>
  void waitFor(Done done) {
    // Drains the main queue on the test's thread for up to 5000 rounds of at least 1 ms. It gives
    // up silently, so callers check the outcome afterwards.
    for (int i = 0; i < 5000 && !done(); ++i) {
      main.drain();
      std::this_thread::sleep_for(1ms);
    }
  }
  std::string firstTitle() const { return model->backlinks().empty() ? "" : model->backlinks()[0].sourceTitle; }

  ManualScheduler clock;
  ManualMainQueue main;
  WorkerQueue workers{2};
  // Atomic because the workers count while the test's thread reads.
  std::atomic<int> backlinkCalls{0}, tagCalls{0};
  std::string held = "-";
  std::promise<void> release;
  // Shared, so that both kinds of query can wait on the one release.
  std::shared_future<void> released = release.get_future().share();
  std::vector<core::TagEntry> tags = {{"idea", 2, {"/w/b.md", "/w/a.md"}}, {"Idea", 1, {"/w/c.md"}}};
  // Declared last, so it is built after the queues and the data its backend reads, and destroyed
  // before them.
  std::shared_ptr<BacklinksModel> model = BacklinksModel::create({clock, workers, main}, backend());
};

TEST_F(BacklinksModelTest, FiveRequestsAPointOneSecondApartCostOneCallOfEachKind) {
  for (int i = 0; i < 5; ++i) {
    model->refreshBacklinks("/w", "/w/n.md");
    model->refreshTagIndex("/w");
    clock.advance(100ms);
  }
  // The requests fall at 0, 100, 200, 300 and 400 ms and the loop ends at 500, so this reaches
  // 799. One more millisecond makes 800, which is 400 after the last request.
  clock.advance(299ms);  // 399 ms after the last request
  // Real time, so that a query started too early would have a chance to be counted.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(backlinkCalls + tagCalls, 0);
  clock.advance(1ms);
  waitFor([&] { return !model->backlinks().empty() && !model->tagIndex().empty(); });
  EXPECT_EQ(backlinkCalls, 1);
  EXPECT_EQ(tagCalls, 1);
  EXPECT_EQ(firstTitle(), "From /w/n.md");
}

TEST_F(BacklinksModelTest, AQuickSwitchOfNotesNeverShowsThePreviousNotesResults) {
  held = "/w/first.md";
  model->refreshBacklinks("/w", "/w/first.md");
  clock.advance(400ms);
  // The first query must be running, and held, before the second request is made; otherwise the
  // debounce would merely replace it.
  waitFor([&] { return backlinkCalls == 1; });
  model->refreshBacklinks("/w", "/w/second.md");
  clock.advance(400ms);
  waitFor([&] { return firstTitle() == "From /w/second.md"; });
  // Lets the older query finish last. The pause and the drain give its late result a chance to
  // arrive before the title is checked again.
  release.set_value();
  std::this_thread::sleep_for(50ms);
  waitFor([&] { return main.drain() > 0; });
  EXPECT_EQ(firstTitle(), "From /w/second.md");
}

TEST_F(BacklinksModelTest, ALateTagIndexOfAnotherFolderIsDropped) {
  held = "/other";
  model->refreshTagIndex("/other");
  clock.advance(400ms);
  waitFor([&] { return tagCalls == 1; });
  model->refreshTagIndex("/w");
  clock.advance(400ms);
  // Two entries identify the index of /w, since the one for /other has a single entry.
  waitFor([&] { return model->tagIndex().size() == 2; });
  release.set_value();
  std::this_thread::sleep_for(50ms);
  waitFor([&] { return main.drain() > 0; });
  ASSERT_EQ(model->tagIndex().size(), 2u);
  EXPECT_EQ(model->tagIndex()[0].tag, "idea");
}

TEST_F(BacklinksModelTest, NoRootOrNoPathClearsAtOnceWithoutACall) {
  model->refreshBacklinks("/w", "/w/n.md");
  model->refreshTagIndex("/w");
  clock.advance(400ms);
  waitFor([&] { return !model->backlinks().empty() && !model->tagIndex().empty(); });
  // Selected so that clearing the index can be seen to drop the selection too.
  model->toggleTag("idea");

  model->refreshBacklinks("/w", std::nullopt);  // an untitled note
  EXPECT_TRUE(model->backlinks().empty());
  model->refreshTagIndex(std::nullopt);
  EXPECT_TRUE(model->tagIndex().empty());
  EXPECT_FALSE(model->selectedTag());
  // Well past the 400 ms delay, so a request still pending would have raised the counts.
  clock.advance(1s);
  EXPECT_EQ(backlinkCalls, 1);
  EXPECT_EQ(tagCalls, 1);
}

TEST_F(BacklinksModelTest, AFailedQueryShowsAsAnEmptyList) {
  model->refreshBacklinks("/w", "/w/n.md");
  clock.advance(400ms);
  // The list must be filled first, or the empty list expected after the failure would prove
  // nothing.
  waitFor([&] { return !model->backlinks().empty(); });
  model->refreshBacklinks("/w", "/w/broken.md");
  clock.advance(400ms);
  waitFor([&] { return model->backlinks().empty(); });
  EXPECT_TRUE(model->backlinks().empty());
}

TEST_F(BacklinksModelTest, TagSelectionRules) {
  model->refreshTagIndex("/w");
  clock.advance(400ms);
  waitFor([&] { return !model->tagIndex().empty(); });
  // No selection gives nullopt, which is distinct from the empty set that an unknown tag gives
  // below.
  EXPECT_EQ(model->selectedTagPaths(), std::nullopt);

  model->toggleTag("idea");
  EXPECT_EQ(model->selectedTagPaths(), (std::set<std::string>{"/w/a.md", "/w/b.md"})) << "tags differ by case";
  model->toggleTag("Idea");
  EXPECT_EQ(model->selectedTagPaths(), (std::set<std::string>{"/w/c.md"}));
  model->toggleTag("Idea");
  EXPECT_EQ(model->selectedTagPaths(), std::nullopt) << "toggling the selected tag clears it";

  model->toggleTag("missing");
  EXPECT_EQ(model->selectedTagPaths(), std::set<std::string>{}) << "a tag no entry carries gives an empty set";

  model->toggleTag("idea");
  // Changed while no query is running, since the workers read `tags` without a lock. "Idea" stays
  // in the index but does not keep the selected "idea" alive.
  tags = {{"Idea", 1, {"/w/c.md"}}};  // the last "idea" was deleted
  model->refreshTagIndex("/w");
  clock.advance(400ms);
  waitFor([&] { return model->tagIndex().size() == 1; });
  EXPECT_FALSE(model->selectedTag()) << "the next index clears a tag no note carries";
}

}  // namespace
}  // namespace wren::app

// The text-storage highlighter without a display: what each edit sends to the session, which
// results reach the storage (current ones, never stale ones), how spans, unknown styles and the
// code-block mark are applied, the style table's rebuild, pausing, the debounced cache save and
// a release while a step is in flight.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "pages/text_storage_highlighter.hpp"
#include "support/manual_scheduler.hpp"

namespace wren::app {
namespace {

using wrenfold_core::HlLine;
using wrenfold_core::HlSpan;
using wrenfold_core::HlStyle;
using wrenfold_core::HlUpdate;

// A session that answers from a script and records its calls; called on the worker.
class ScriptedSession : public wrenfold_core::HighlightSessionProtocol {
 public:
  // One applyEdit call as it arrived; the default comparison lets a test check the whole list of
  // calls at once.
  struct Edit {
    uint64_t start, length;
    std::string replacement;
    bool operator==(const Edit&) const = default;
  };

  // Answers are handed out in call order, shared between applyEdit and continueHighlight, so a
  // test must queue them in the order the steps will run and before the edit that starts them.
  void answer(HlUpdate update) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(update));
  }
  void setStyles(std::vector<HlStyle> styles) {
    std::lock_guard lock(mutex_);
    styles_ = std::move(styles);
  }
  // Holds the next call until `release`.
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    // Notified after the lock is dropped, so the woken worker does not run straight into a mutex
    // that is still held.
    wake_.notify_all();
  }
  // Returns a copy made under the lock, because the worker may be adding to the list while the
  // test looks at it.
  std::vector<Edit> edits() const {
    std::lock_guard lock(mutex_);
    return edits_;
  }
  std::vector<uint32_t> continuations() const {
    std::lock_guard lock(mutex_);
    return continuations_;
  }
  std::vector<std::string> saves() const {
    std::lock_guard lock(mutex_);
    return saves_;
  }

  HlUpdate applyEdit(uint64_t start, uint64_t length, const std::string& replacement) override {
    std::unique_lock lock(mutex_);
    // Only edits wait here; continuations pass even while held. Waiting gives up the mutex, so the
    // test can go on queueing answers and call release. The edit is recorded after the wait, so it
    // does not show in edits() while it is held.
    wake_.wait(lock, [&] { return !held_; });
    edits_.push_back({start, length, replacement});
    return next();
  }
  HlUpdate continueHighlight(uint32_t maxLines) override {
    std::lock_guard lock(mutex_);
    continuations_.push_back(maxLines);
    return next();
  }
  std::vector<HlStyle> styleTable() override {
    std::lock_guard lock(mutex_);
    return styles_;
  }
  void saveHighlightCache(const std::string& folder) override {
    std::lock_guard lock(mutex_);
    saves_.push_back(folder);
  }
  uint32_t lineCount() override { return 0; }
  void setLineBudget(uint32_t) override {}
  HlUpdate setText(const std::string&) override { return {}; }
  HlUpdate setTheme(const wrenfold_core::ThemeTokens&) override { return {}; }
  std::vector<HlLine> spansForLines(uint32_t, uint32_t) override { return {}; }

 private:
  // The caller must already hold mutex_, which cannot be locked twice by one thread. With no
  // answer left it returns an empty update: no lines and nothing pending, which the highlighter
  // takes as converged.
  HlUpdate next() {
    if (answers_.empty()) return {};
    HlUpdate update = std::move(answers_.front());
    answers_.pop_front();
    return update;
  }

  // Guards every field below, since the worker makes the calls while the test thread sets up
  // answers and reads the records.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<HlUpdate> answers_;
  std::vector<HlStyle> styles_;
  std::vector<Edit> edits_;
  std::vector<uint32_t> continuations_;
  std::vector<std::string> saves_;
  bool held_ = false;
};

// A storage that records what the highlighter does to it.
class RecordingStorage : public TextStorage {
 public:
  struct Change {
    TextRange range;
    // Empty when the span named a style id that is not in the table.
    std::optional<size_t> style;
    bool operator==(const Change&) const = default;
  };
  struct Mark {
    TextRange range;
    bool codeBlock;
    bool operator==(const Mark&) const = default;
  };

  explicit RecordingStorage(std::string text) : text_(std::move(text)) {}

  // An edit the way a text view makes one: the text changes, then the delegate hears of it.
  void replace(uint64_t at, uint64_t length, const std::string& with) {
    // The delegate is told the range of the new text, in positions after the edit, and the signed
    // change in length. Both sizes are cast before subtracting, as an unsigned difference would
    // wrap on a deletion.
    text_.replace(at, length, with);
    if (auto delegate = delegate_.lock()) {
      delegate->textStorageDidProcessEditing(kEditedCharacters, {at, with.size()},
                                             static_cast<int64_t>(with.size()) - static_cast<int64_t>(length));
    }
  }

  uint64_t length() const override { return text_.size(); }  // ASCII texts: a byte is a unit
  std::string text(TextRange range) const override { return text_.substr(range.location, range.length); }
  void setDelegate(std::weak_ptr<TextStorageDelegate> delegate) override { delegate_ = std::move(delegate); }
  void beginEditing() override { ++batches; }
  void endEditing() override {}
  void setStyleAttributes(const std::vector<HighlightAttributes>& styles) override { tables.push_back(styles); }
  void replaceAttributes(TextRange range, std::optional<size_t> style) override { changes.push_back({range, style}); }
  void setCodeBlock(TextRange range, bool codeBlock) override { marks.push_back({range, codeBlock}); }
  bool hasDelegate() const { return !delegate_.expired(); }

  std::vector<Change> changes;
  std::vector<Mark> marks;
  std::vector<std::vector<HighlightAttributes>> tables;
  int batches = 0;

 private:
  std::string text_;
  std::weak_ptr<TextStorageDelegate> delegate_;
};

// The flags are taken in a different order from the one HlStyle stores: monospace comes first here
// and last there.
HlStyle style(std::string hex, bool monospace = false, bool bold = false, bool italic = false) {
  return {std::move(hex), bold, italic, monospace};
}

// pendingFrom is the line from which highlighting still has to go on; left empty, the update is
// the final one.
HlUpdate update(std::vector<HlLine> lines, std::optional<uint32_t> pendingFrom = std::nullopt) {
  return {std::move(lines), 0, pendingFrom};
}

// The steps run on one worker, their results wait in main until a test drains it, and time passes
// only when a test advances the clock. A test can thus decide what has happened before each result
// is handled.
class TextStorageHighlighterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A style's place in this list is the id that spans carry: 0 is half-transparent red, 1 is
    // monospace green and 2 is bold italic blue.
    session->setStyles({style("#ff000080"), style("#00ff00ff", true), style("#0000ffff", false, true, true)});
  }
  std::shared_ptr<TextStorageHighlighter> make(std::optional<std::string> cacheDir = std::nullopt) {
    return TextStorageHighlighter::create(
        {session, storage, wrenfold_core::ThemeTokens{}, std::move(cacheDir), workers, main, clock, 64});
  }
  // Runs the main queue until `done` holds, for at most about 5 s.
  bool settle(std::function<bool()> done) {
    // Draining here runs the highlighter's result handling on the test's own thread; the short
    // sleep gives the worker time to post more.
    for (int i = 0; i < 5000; ++i) {
      main.drain();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  size_t calls() const { return session->edits().size() + session->continuations().size(); }

  std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>();
  // The lines start at 0, 8, 19, 23 and 28 and the text is 32 long. The scripted answers below use
  // these offsets.
  std::shared_ptr<RecordingStorage> storage = std::make_shared<RecordingStorage>("# Title\nplain text\n```\ncode\n```\n");
  WorkerQueue workers{1};
  ManualMainQueue main;
  ManualScheduler clock;
};

// The session wants the length that was replaced, but the storage reports only the new range and
// the change. For the second edit these are {4, 1} and -2, so the old length is 1 - (-2) = 3.
TEST_F(TextStorageHighlighterTest, EachEditSendsTheSessionWhatWasReplaced) {
  auto highlighter = make();
  std::vector<std::pair<TextRange, int64_t>> told;
  highlighter->onTextStorageEdited = [&](TextRange range, int64_t change) { told.push_back({range, change}); };
  storage->replace(2, 0, "x");        // typing one character
  storage->replace(4, 3, "y");        // three characters replaced by one
  storage->replace(6, 2, "");         // two deleted
  // An attribute change must reach neither the session nor the callback, and must not raise the
  // generation, which stays at three for three text edits.
  highlighter->textStorageDidProcessEditing(kEditedAttributes, {0, 4}, 0);  // attributes only
  ASSERT_TRUE(settle([&] { return session->edits().size() == 3; }));
  EXPECT_EQ(session->edits(), (std::vector<ScriptedSession::Edit>{{2, 0, "x"}, {4, 3, "y"}, {6, 2, ""}}));
  EXPECT_EQ(told, (std::vector<std::pair<TextRange, int64_t>>{{{2, 1}, 1}, {{4, 1}, -2}, {{6, 0}, -2}}));
  EXPECT_EQ(highlighter->generation(), 3u);
}

TEST_F(TextStorageHighlighterTest, ALineTakesItsSpansAndTheCodeMarkFollowsItsStyles) {
  auto highlighter = make();
  std::vector<TextRange> layouts;
  highlighter->onLayoutChanged = [&](TextRange range) { layouts.push_back(range); };
  // A line holds its number, its start and its spans, and a span holds start, length and style id,
  // counted from the line's start. The unknown id 9 lands at 23 + 2 = 25; the last span would end
  // at 28 + 2 + 40 = 70, past 32.
  session->answer(update({
      {0, 0, {{0, 2, 2}, {2, 5, 0}}},    // a heading: proportional styles
      {1, 8, {}},                        // plain text: no spans, no change
      {2, 19, {{0, 3, 1}}},              // a fence: monospace only
      {3, 23, {{0, 4, 1}, {2, 1, 9}}},   // an unknown style id: the base font, not monospace
      {4, 28, {{0, 3, 1}, {2, 40, 1}}},  // a span past the end is skipped
  }));
  // Replacing nothing with nothing leaves the text and its offsets alone but still notifies the
  // delegate, which is enough to start a step.
  storage->replace(0, 0, "");
  ASSERT_TRUE(settle([&] { return highlighter->didCompleteInitialSetText(); }));
  using Change = RecordingStorage::Change;
  EXPECT_EQ(storage->changes, (std::vector<Change>{{{0, 2}, 2}, {{2, 5}, 0}, {{19, 3}, 1}, {{23, 4}, 1},
                                                   {{25, 1}, std::nullopt}, {{28, 3}, 1}}));
  using Mark = RecordingStorage::Mark;
  // A mark reaches over the spans that were applied, so the skipped one does not lengthen the last
  // mark. It is true only where all of those styles are monospace, and a line without spans gets
  // none.
  EXPECT_EQ(storage->marks, (std::vector<Mark>{{{0, 7}, false}, {{19, 3}, true}, {{23, 4}, false}, {{28, 3}, true}}));
  EXPECT_EQ(storage->batches, 1) << "one result, one batch";
  // One range covers all the changed lines, from 0 to 28 + 3 = 31.
  EXPECT_EQ(layouts, (std::vector<TextRange>{{0, 31}}));
  EXPECT_TRUE(highlighter->isConverged());
}

TEST_F(TextStorageHighlighterTest, StylesBecomeAttributesOnceAndAgainOnlyWhenTheTableChanges) {
  auto highlighter = make();
  session->answer(update({{0, 0, {{0, 1, 0}}}}));
  session->answer(update({{0, 0, {{0, 1, 0}}}}));
  storage->replace(0, 0, "a");
  ASSERT_TRUE(settle([&] { return session->edits().size() == 1 && main.size() == 0 && !storage->tables.empty(); }));
  storage->replace(0, 0, "b");
  // Both answers hold an equal line, yet it is applied once for each edit.
  ASSERT_TRUE(settle([&] { return storage->changes.size() == 2; }));
  ASSERT_EQ(storage->tables.size(), 1u) << "an equal table is not rebuilt";
  // The attributes list monospace, bold and italic in that order after the colour. The alpha
  // digits 80 are 128 of 255.
  EXPECT_EQ(storage->tables[0], (std::vector<HighlightAttributes>{{{1, 0, 0, 128.0 / 255}, false, false, false},
                                                                  {{0, 1, 0, 1}, true, false, false},
                                                                  {{0, 0, 1, 1}, false, true, true}}));
  session->setStyles({style("#ff000080"), style("nothex")});
  session->answer(update({{0, 0, {{0, 1, 1}}}}));
  storage->replace(0, 0, "c");
  ASSERT_TRUE(settle([&] { return storage->tables.size() == 2; }));
  EXPECT_EQ(storage->tables[1][1].foreground, (Rgba{0.5, 0.5, 0.5, 1})) << "a colour that does not read is grey";
}

TEST_F(TextStorageHighlighterTest, TheHighlightersColourRuleHasNoSixDigitForm) {
  // The digits form one number with red in the top byte and alpha in the lowest. Six digits leave
  // the top byte zero, so ffffff loses its red, and 1ff000000 keeps only ff000000: full red with
  // alpha 0.
  const std::pair<std::string, std::optional<Rgba>> cases[] = {
      {"#11223344", Rgba{0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 0x44 / 255.0}},
      {"#ffffff", Rgba{0, 1, 1, 1}},  // read as 0x00ffffff
      {"#1ff000000", Rgba{1, 0, 0, 0}},  // the low 32 bits
      {"#", std::nullopt},
      {"", std::nullopt},
      {"#12 34", std::nullopt},
      {"#0x12", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(colorFromRgbaHex(text), expected) << text;
}

TEST_F(TextStorageHighlighterTest, AStaleResultIsDroppedButKeepsTheHighlightingGoing) {
  auto highlighter = make();
  // Both edits are made while the first step is held, so its result belongs to generation 1 when
  // the current one is 2.
  session->hold();
  session->answer(update({{0, 0, {{0, 7, 2}}}}, 1));  // the first edit's result, not converged
  session->answer(update({{0, 0, {{0, 3, 0}}}}, 1));  // the second edit's
  session->answer(update({{1, 8, {{0, 5, 0}}}}));     // then a continuation converges
  storage->replace(0, 0, "#");
  storage->replace(0, 1, "");
  session->release();
  // Four calls meet three answers: the two edits take the first two, the continuation asked for by
  // the stale result takes the third, and the one asked for by the second edit gets the empty
  // update.
  ASSERT_TRUE(settle([&] { return highlighter->isConverged() && session->continuations().size() == 2; }));
  using Change = RecordingStorage::Change;
  EXPECT_EQ(storage->changes, (std::vector<Change>{{{0, 3}, 0}, {{8, 5}, 0}})) << "nothing of the first edit";
  EXPECT_EQ(session->continuations(), (std::vector<uint32_t>{64, 64}))
      << "the stale result still asked for a continuation, under the current generation";
}

TEST_F(TextStorageHighlighterTest, AStaleConvergedResultEndsThere) {
  auto highlighter = make();
  session->hold();
  // Neither answer has lines pending, so the dropped one has nothing to continue and the only
  // change comes from the second edit.
  session->answer(update({{0, 0, {{0, 7, 2}}}}));
  session->answer(update({{0, 0, {{0, 3, 0}}}}));
  storage->replace(0, 0, "#");
  storage->replace(0, 1, "");
  session->release();
  ASSERT_TRUE(settle([&] { return highlighter->isConverged(); }));
  EXPECT_EQ(storage->changes.size(), 1u);
  EXPECT_TRUE(session->continuations().empty());
}

TEST_F(TextStorageHighlighterTest, ALineReportedAgainUnchangedIsNotAppliedAgain) {
  auto highlighter = make();
  session->answer(update({{0, 0, {{0, 2, 0}}}, {1, 8, {{0, 5, 0}}}}, 2));
  session->answer(update({{1, 8, {{0, 5, 0}}}, {2, 19, {{0, 3, 1}}}}));
  storage->replace(0, 0, "");
  ASSERT_TRUE(settle([&] { return highlighter->isConverged(); }));
  using Change = RecordingStorage::Change;
  EXPECT_EQ(storage->changes, (std::vector<Change>{{{0, 2}, 0}, {{8, 5}, 0}, {{19, 3}, 1}}));
}

TEST_F(TextStorageHighlighterTest, WhilePausedTheChainStopsAndRemembersItWasDue) {
  auto highlighter = make();
  // Pausing does not stop the edit's own step. Its result is applied, but the continuation it
  // calls for is only noted as pending, so the highlighter is not converged.
  highlighter->setContinuationPaused(true);
  session->answer(update({{0, 0, {{0, 2, 0}}}}, 1));
  storage->replace(0, 0, "");
  ASSERT_TRUE(settle([&] { return highlighter->pendingContinuation(); }));
  main.drain();
  EXPECT_TRUE(session->continuations().empty());
  EXPECT_FALSE(highlighter->isConverged());
}

TEST_F(TextStorageHighlighterTest, TheCacheIsSavedTwoSecondsAfterTheLastConvergence) {
  {
    auto highlighter = make();  // no cache folder: never saved
    storage->replace(0, 0, "");
    ASSERT_TRUE(settle([&] { return highlighter->isConverged(); }));
    EXPECT_EQ(clock.pendingCount(), 0u);
  }
  auto highlighter = make("/cache");
  // isConverged() cannot tell the second convergence from the first, so the results are counted.
  int results = 0;
  highlighter->onLayoutChanged = [&](TextRange) { ++results; };
  session->answer(update({{0, 0, {{0, 1, 0}}}}));
  session->answer(update({{0, 0, {{0, 1, 1}}}}));
  storage->replace(0, 0, "");
  ASSERT_TRUE(settle([&] { return results == 1; }));
  clock.advance(Millis(1000));
  storage->replace(0, 0, "");
  ASSERT_TRUE(settle([&] { return results == 2; }));
  main.drain();
  // This brings the clock to 2999: past 2000, when the first convergence would have saved, but 1
  // ms short of 3000, two seconds after the second.
  clock.advance(Millis(1999));
  main.drain();
  EXPECT_TRUE(session->saves().empty());
  clock.advance(Millis(1));
  ASSERT_TRUE(settle([&] { return !session->saves().empty(); }));
  // Leaves time for a second save to show up, so the exact list proves that two convergences gave
  // one save.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(session->saves(), (std::vector<std::string>{"/cache"}));
}

TEST_F(TextStorageHighlighterTest, AReleaseWhileAStepRunsLetsItFinishAndAppliesNothing) {
  auto highlighter = make();
  session->hold();
  session->answer(update({{0, 0, {{0, 2, 0}}}}));
  storage->replace(0, 0, "");
  highlighter.reset();
  // The delegate is gone while the step is still blocked, so a running step does not keep the
  // highlighter attached to the storage.
  EXPECT_FALSE(storage->hasDelegate());
  session->release();
  ASSERT_TRUE(settle([&] { return session->edits().size() == 1 && main.size() == 0; }));
  // The session records the edit before its result can be posted, so the wait above may end early.
  // The pause and the last drain catch a result that arrives late.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  main.drain();
  EXPECT_TRUE(storage->changes.empty());
}

}  // namespace
}  // namespace wren::app

// The text-storage highlighter over a real Gtk::TextBuffer and the core's highlight session, its
// steps on the worker pool: a 10,000-line note ends with exactly the session's spans as tags,
// an edit re-styles only the lines the session hands back, and a step an edit made stale never
// reaches the buffer.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "gtk_support.hpp"
#include "pages/gtk/text_buffer_storage.hpp"
#include "pages/text_storage_highlighter.hpp"
#include "support/glib_scheduler.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

using wrenfold_core::HlUpdate;

// The real session, with every update it hands out kept in order, and a gate that can hold the
// next edit.
class WatchedSession : public wrenfold_core::HighlightSessionProtocol {
 public:
  explicit WatchedSession(const wrenfold_core::ThemeTokens& theme)
      : real_(std::make_shared<wrenfold_core::HighlightSession>(theme)) {}

  std::vector<HlUpdate> updates() const {
    std::lock_guard lock(mutex_);
    return updates_;
  }
  void holdNextEdit() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    wake_.notify_all();
  }

  HlUpdate applyEdit(uint64_t start, uint64_t length, const std::string& replacement) override {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return !holding_; });
    }
    return kept(real_->applyEdit(start, length, replacement));
  }
  HlUpdate continueHighlight(uint32_t maxLines) override { return kept(real_->continueHighlight(maxLines)); }
  std::vector<wrenfold_core::HlStyle> styleTable() override { return real_->styleTable(); }
  void saveHighlightCache(const std::string& folder) override { real_->saveHighlightCache(folder); }
  uint32_t lineCount() override { return real_->lineCount(); }
  void setLineBudget(uint32_t lines) override { real_->setLineBudget(lines); }
  HlUpdate setText(const std::string& text) override { return real_->setText(text); }
  HlUpdate setTheme(const wrenfold_core::ThemeTokens& theme) override { return real_->setTheme(theme); }
  std::vector<wrenfold_core::HlLine> spansForLines(uint32_t first, uint32_t count) override {
    return real_->spansForLines(first, count);
  }

 private:
  HlUpdate kept(HlUpdate update) {
    std::lock_guard lock(mutex_);
    updates_.push_back(update);
    return update;
  }

  std::shared_ptr<wrenfold_core::HighlightSession> real_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<HlUpdate> updates_;
  bool holding_ = false;
};

// The main queue, counting the results it has run: every task posted to it is one step's result.
class CountingMainQueue : public MainQueue {
 public:
  void post(Task task) override {
    main_.post([this, task = std::move(task)] {
      task();
      ++ran_;
    });
  }
  size_t ran() const { return ran_; }

 private:
  GlibMainQueue main_;
  size_t ran_ = 0;
};

// One styled run as the buffer or the session has it: UTF-16 range and style id (-1: none).
struct StyledRun {
  uint64_t start, end;
  int style;
  auto operator<=>(const StyledRun&) const = default;
};

// A long note of every kind of line, with characters beyond U+FFFF so UTF-16 and GTK's
// characters part ways.
std::string longNote(int lines) {
  const char* kinds[] = {"# Heading number {n}", "Some *emphasis*, **strong** and `code` in line {n}",
                         "- a list item \U0001F600 with [a link](https://example.com/{n})", "> quoted {n} \U0001F426",
                         "```rust", "fn main() { let x = {n}; println!(\"{}\", x); }", "```", "plain prose {n}"};
  std::string text;
  for (int n = 0; n < lines; ++n) {
    std::string line = kinds[n % 8];
    if (const size_t at = line.find("{n}"); at != std::string::npos) line.replace(at, 3, std::to_string(n));
    text += line;
    if (n + 1 < lines) text += '\n';
  }
  return text;
}

class TextBufferHighlighterGui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startGtk(); }

  void SetUp() override {
    core = std::make_shared<wrenfold_core::WrenCore>(data.str());
    theme = core->resolveTheme("Nord", false);
    session = std::make_shared<WatchedSession>(theme);
    buffer = Gtk::TextBuffer::create();
    storage = std::make_shared<TextBufferStorage>(buffer, Pango::FontDescription("Sans 11"),
                                                  Pango::FontDescription("Monospace 11"));
    highlighter = TextStorageHighlighter::create({session, storage, theme, std::nullopt, workers, main, scheduler, 128});
    buffer->signal_apply_tag().connect(
        [this](const Glib::RefPtr<Gtk::TextTag>& tag, const Gtk::TextIter& from, const Gtk::TextIter& to) {
          applied.push_back({storage->utf16OffsetOf(from), storage->utf16OffsetOf(to), styleOf(tag)});
        },
        false);
  }
  void TearDown() override { highlighter.reset(); }

  int styleOf(const Glib::RefPtr<Gtk::TextTag>& tag) const {
    const auto& tags = storage->styleTags();
    const auto found = std::find(tags.begin(), tags.begin() + storage->styleCount(), tag);
    if (found != tags.begin() + storage->styleCount()) return static_cast<int>(found - tags.begin());
    return tag == storage->codeBlockTag() ? -2 : -1;
  }

  // Until every step's result has been handled and the last one left nothing pending.
  bool converge() {
    return testing::spinUntil(
        [&] {
          const auto updates = session->updates();
          return !updates.empty() && main.ran() == updates.size() && !updates.back().pendingFromLine &&
                 highlighter->isConverged();
        },
        std::chrono::seconds(120));
  }

  // The buffer's style tags as runs, from one tag toggle to the next.
  std::vector<StyledRun> bufferRuns() const {
    std::vector<StyledRun> runs;
    Gtk::TextIter at = buffer->begin();
    while (!at.is_end()) {
      Gtk::TextIter next = at;
      next.forward_to_tag_toggle({});
      int style = -1;
      for (const auto& tag : at.get_tags()) {
        if (const int id = styleOf(tag); id >= 0) style = id;
      }
      const uint64_t from = storage->utf16OffsetOf(at), to = storage->utf16OffsetOf(next);
      if (!runs.empty() && runs.back().style == style && runs.back().end == from) {
        runs.back().end = to;
      } else {
        runs.push_back({from, to, style});
      }
      at = next;
    }
    return runs;
  }

  // The session's spans as runs, joined the same way.
  std::vector<StyledRun> sessionRuns() {
    std::vector<StyledRun> runs;
    for (const auto& line : session->spansForLines(0, session->lineCount())) {
      for (const auto& span : line.spans) {
        const uint64_t from = line.lineStartUtf16 + span.startUtf16, to = from + span.lenUtf16;
        if (!runs.empty() && runs.back().end < from) runs.push_back({runs.back().end, from, -1});
        if (!runs.empty() && runs.back().style == span.styleId && runs.back().end == from) {
          runs.back().end = to;
        } else {
          runs.push_back({from, to, span.styleId});
        }
      }
    }
    return runs;
  }

  wren::testing::TempDir data;
  std::shared_ptr<wrenfold_core::WrenCore> core;
  wrenfold_core::ThemeTokens theme;
  std::shared_ptr<WatchedSession> session;
  Glib::RefPtr<Gtk::TextBuffer> buffer;
  std::shared_ptr<TextBufferStorage> storage;
  // The workers post to the main queue, so they stop first.
  CountingMainQueue main;
  GlibScheduler scheduler;
  WorkerQueue workers{2};
  std::shared_ptr<TextStorageHighlighter> highlighter;
  std::vector<StyledRun> applied;
};

TEST_F(TextBufferHighlighterGui, ALongNoteEndsWithTheSessionsSpansAndAnEditRestylesOnlyItsLines) {
  buffer->set_text(longNote(10000));
  ASSERT_TRUE(converge());
  ASSERT_EQ(session->lineCount(), 10000u);
  EXPECT_EQ(storage->length(), static_cast<uint64_t>(g_utf8_strlen(buffer->get_text().c_str(), -1)) + 10000 / 8 * 2)
      << "two emoji every eight lines, two units each";
  const auto expected = sessionRuns();
  ASSERT_GT(expected.size(), 10000u);
  EXPECT_EQ(bufferRuns(), expected);
  // The fenced Rust lines are code; the prose is not.
  auto fenced = buffer->get_iter_at_line(5);
  EXPECT_TRUE(fenced.has_tag(storage->codeBlockTag()));
  EXPECT_FALSE(buffer->get_iter_at_line(7).has_tag(storage->codeBlockTag()));

  // Emphasis typed into one line deep in the note.
  const size_t before = session->updates().size();
  applied.clear();
  buffer->insert(buffer->get_iter_at_line(5007), "**now strong** ");
  ASSERT_TRUE(testing::spinUntil([&] { return session->updates().size() > before; }));
  ASSERT_TRUE(converge());
  std::set<uint32_t> returned;
  std::vector<StyledRun> returnedLines;
  const auto updates = session->updates();
  for (size_t i = before; i < updates.size(); ++i) {
    for (const auto& line : updates[i].lines) {
      returned.insert(line.line);
      uint64_t end = line.lineStartUtf16;
      for (const auto& span : line.spans) end = std::max<uint64_t>(end, line.lineStartUtf16 + span.startUtf16 + span.lenUtf16);
      returnedLines.push_back({line.lineStartUtf16, end, 0});
    }
  }
  ASSERT_TRUE(returned.count(5007));
  EXPECT_LT(returned.size(), 10u) << "an edit to one prose line re-highlights a few lines, not the note";
  ASSERT_FALSE(applied.empty());
  for (const auto& run : applied) {
    const bool inside = std::any_of(returnedLines.begin(), returnedLines.end(),
                                    [&](const StyledRun& line) { return run.start >= line.start && run.end <= line.end; });
    EXPECT_TRUE(inside) << "styled " << run.start << "…" << run.end << " outside the lines the session returned";
  }
  EXPECT_EQ(bufferRuns(), sessionRuns());
}

TEST_F(TextBufferHighlighterGui, AStepAnEditMadeStaleNeverReachesTheBuffer) {
  buffer->set_text("alpha\nbeta\ngamma\n");
  ASSERT_TRUE(converge());
  const size_t before = session->updates().size();
  applied.clear();

  // The heading's step is held until the heading is gone again.
  session->holdNextEdit();
  buffer->insert(buffer->begin(), "# ");
  buffer->erase(buffer->begin(), buffer->get_iter_at_offset(2));
  session->release();
  ASSERT_TRUE(testing::spinUntil([&] { return session->updates().size() >= before + 2; }));
  ASSERT_TRUE(converge());

  const auto updates = session->updates();
  auto runsOf = [](const HlUpdate& update) {
    std::set<StyledRun> runs;
    for (const auto& line : update.lines) {
      for (const auto& span : line.spans) {
        const uint64_t from = line.lineStartUtf16 + span.startUtf16;
        runs.insert({from, from + span.lenUtf16, span.styleId});
      }
    }
    return runs;
  };
  const std::set<StyledRun> stale = runsOf(updates[before]);
  std::set<StyledRun> current;
  for (size_t i = before + 1; i < updates.size(); ++i) {
    const auto runs = runsOf(updates[i]);
    current.insert(runs.begin(), runs.end());
  }
  std::vector<StyledRun> onlyStale;
  std::set_difference(stale.begin(), stale.end(), current.begin(), current.end(), std::back_inserter(onlyStale));
  ASSERT_FALSE(onlyStale.empty()) << "the heading's spans differ from the plain line's";
  for (const auto& run : applied) {
    if (run.style < 0) continue;
    EXPECT_TRUE(current.count(run)) << "applied " << run.start << "…" << run.end << " style " << run.style
                                    << ", which only the stale step held";
  }
  EXPECT_EQ(bufferRuns(), sessionRuns());
}

}  // namespace
}  // namespace wren::app

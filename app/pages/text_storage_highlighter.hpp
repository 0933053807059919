// Keeps a native text storage's fonts and colours in step with a core highlight session. It is
// the storage's delegate: every character edit goes to the session on a serial line of the
// worker pool, and the lines the session re-highlighted come back to the main thread and are
// applied there. Work that does not fit one step goes on in budgeted continuation steps; a
// result that an edit made stale is dropped by a generation counter; once the whole text is
// highlighted the session's cache is saved after a 2-second pause.
//
// The editor highlights inside its own web page, so no window makes one of these; an owner with
// a native text view creates it, gives it the first text through an edit and decides what the
// callbacks and the code-block mark mean.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pages/text_storage.hpp"
#include "support/main_queue.hpp"
#include "support/scheduler.hpp"
#include "support/serial_queue.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct TextStorageHighlighterSetup {
  // Called only on the highlighter's own line of `workers`.
  std::shared_ptr<wrenfold_core::HighlightSessionProtocol> session;
  std::shared_ptr<TextStorage> storage;
  wrenfold_core::ThemeTokens theme;
  // Where the session's cache is saved; none: never saved.
  std::optional<std::string> cacheDir;
  // All outlive the highlighter's steps (see Executors).
  WorkerQueue& workers;
  MainQueue& main;
  Scheduler& scheduler;
  uint32_t continuationBudget = 128;
};

class TextStorageHighlighter : public TextStorageDelegate,
                               public std::enable_shared_from_this<TextStorageHighlighter> {
 public:
  // Made the storage's delegate. Main thread only, as is everything below.
  static std::shared_ptr<TextStorageHighlighter> create(TextStorageHighlighterSetup setup);
  // Steps already sent still run against the session; their results are dropped.
  ~TextStorageHighlighter() override;
  TextStorageHighlighter(const TextStorageHighlighter&) = delete;
  TextStorageHighlighter& operator=(const TextStorageHighlighter&) = delete;

  void textStorageDidProcessEditing(unsigned editedMask, TextRange editedRange, int64_t changeInLength) override;

  // Told the range whose attributes changed after each applied batch.
  std::function<void(TextRange)> onLayoutChanged;
  // Told of every character edit before it is highlighted.
  std::function<void(TextRange editedRange, int64_t changeInLength)> onTextStorageEdited;

  // While paused, the chain of continuation steps stops at its next result and
  // `pendingContinuation` records that one was due.
  void setContinuationPaused(bool paused) { isContinuationPaused_ = paused; }
  bool pendingContinuation() const { return pendingContinuation_; }

  uint64_t generation() const { return generation_; }
  bool isConverged() const { return isConverged_; }
  bool didCompleteInitialSetText() const { return didCompleteInitialSetText_; }

 private:
  struct Step {
    wrenfold_core::HlUpdate update;
    std::vector<wrenfold_core::HlStyle> styles;
    uint64_t generation;
  };

  explicit TextStorageHighlighter(TextStorageHighlighterSetup setup);

  void submitEditStep(uint64_t start, uint64_t replacedLength, std::string replacement, uint64_t generation);
  void scheduleContinuation();
  // Runs `work` on the highlighter's line, then hands its update to `handleResult` on the main thread.
  void submitStep(uint64_t generation, std::function<wrenfold_core::HlUpdate(wrenfold_core::HighlightSessionProtocol&)> work);
  void handleResult(Step step);
  void applyLines(const std::vector<wrenfold_core::HlLine>& lines);
  void takeStyles(std::vector<wrenfold_core::HlStyle> styles);
  void scheduleCacheSave();

  const std::shared_ptr<wrenfold_core::HighlightSessionProtocol> session_;
  const std::weak_ptr<TextStorage> storage_;
  wrenfold_core::ThemeTokens currentTheme_;
  const std::optional<std::string> cacheDir_;
  SerialQueue highlightQueue_;
  MainQueue& main_;
  Scheduler& scheduler_;
  const uint32_t continuationBudget_;

  std::vector<wrenfold_core::HlStyle> currentStyles_;
  std::vector<HighlightAttributes> attributeCache_;
  uint64_t generation_ = 0;
  bool isApplyingHighlight_ = false;
  // Spans already on the storage per line, so a line reported again unchanged is not re-applied.
  std::map<uint32_t, std::vector<wrenfold_core::HlSpan>> cachedLines_;
  bool didCompleteInitialSetText_ = false;
  bool isConverged_ = false;
  // The scheduled cache save: its timer, and a flag that stops it once it is on the line.
  TimerHandle pendingSave_;
  std::shared_ptr<std::atomic<bool>> pendingSaveCancelled_;
  bool isContinuationPaused_ = false;
  bool pendingContinuation_ = false;
};

// One style's attributes: its colour by the highlighter's rule (grey when it does not read) and
// its font's faces.
HighlightAttributes highlightAttributes(const wrenfold_core::HlStyle& style);

}  // namespace wren::app

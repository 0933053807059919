/*
 * Feeds text edits to a highlight session on a serial queue and applies the returned styles to the
 * storage. An edit raises generation_ and submits a step; handleResult applies the result if the
 * generation still matches and submits a continuation while lines remain pending. Once a current
 * result leaves nothing pending, a delayed cache save is scheduled. The session is used only from
 * queued work, while the remaining state belongs to the main thread. Queued work holds the session
 * itself, so it can finish after the highlighter is gone.
 */
#include "pages/text_storage_highlighter.hpp"

#include <algorithm>

#include "support/off_main.hpp"

namespace wren::app {

namespace {

// A budget of 0 would never finish a line; such a chain would spin for ever.
constexpr uint32_t kHighlightFallbackBudget = 128;
constexpr Millis kHighlightCacheSaveDelay{2000};
// Mid grey, used when a style's hex colour cannot be parsed.
const Rgba kHighlightUnreadableColour{0.5, 0.5, 0.5, 1.0};

}  // namespace

HighlightAttributes highlightAttributes(const wrenfold_core::HlStyle& style) {
  return {colorFromRgbaHex(style.fgHex).value_or(kHighlightUnreadableColour), style.monospace, style.bold, style.italic};
}

std::shared_ptr<TextStorageHighlighter> TextStorageHighlighter::create(TextStorageHighlighterSetup setup) {
  auto storage = setup.storage;
  std::shared_ptr<TextStorageHighlighter> highlighter(new TextStorageHighlighter(std::move(setup)));
  // Done here rather than in the constructor because the storage takes a weak pointer, which needs
  // the shared owner to exist first.
  if (storage) storage->setDelegate(highlighter);
  return highlighter;
}

TextStorageHighlighter::TextStorageHighlighter(TextStorageHighlighterSetup setup)
    : session_(std::move(setup.session)),
      storage_(setup.storage),
      currentTheme_(std::move(setup.theme)),
      cacheDir_(std::move(setup.cacheDir)),
      highlightQueue_(setup.workers),
      main_(setup.main),
      scheduler_(setup.scheduler),
      continuationBudget_(setup.continuationBudget) {}

TextStorageHighlighter::~TextStorageHighlighter() {
  if (auto storage = storage_.lock()) storage->setDelegate({});
  // A converged text's cache is still worth keeping: a save that was waiting runs now.
  if (pendingSave_.pending() && cacheDir_) {
    pendingSave_.cancel();
    // The task copies the session and folder, since this object's members are gone by the time it
    // may run.
    highlightQueue_.submit([session = session_, folder = *cacheDir_] { session->saveHighlightCache(folder); });
  }
}

void TextStorageHighlighter::textStorageDidProcessEditing(unsigned editedMask, TextRange editedRange,
                                                          int64_t changeInLength) {
  if (!(editedMask & kEditedCharacters)) return;
  // Changes made by applyLines can come back through this delegate call; taking them for edits
  // would start highlighting again without end.
  if (isApplyingHighlight_) return;
  if (onTextStorageEdited) onTextStorageEdited(editedRange, changeInLength);
  // An edit can shift line numbers and offsets, so spans remembered per line no longer tell what
  // the storage shows.
  cachedLines_.clear();
  // Results of steps submitted before this edit are stale from here on.
  const uint64_t generation = ++generation_;
  // Length of the text that was replaced: 5 new units with a change of +2 took the place of 3. The
  // clamp below keeps a negative result from becoming a huge unsigned length.
  const int64_t replaced = static_cast<int64_t>(editedRange.length) - changeInLength;
  auto storage = storage_.lock();
  std::string replacement = storage ? storage->text(editedRange) : std::string();
  submitEditStep(editedRange.location, static_cast<uint64_t>(std::max<int64_t>(replaced, 0)), std::move(replacement),
                 generation);
}

void TextStorageHighlighter::submitEditStep(uint64_t start, uint64_t replacedLength, std::string replacement,
                                            uint64_t generation) {
  submitStep(generation, [start, replacedLength, replacement = std::move(replacement)](
                             wrenfold_core::HighlightSessionProtocol& session) {
    return session.applyEdit(start, replacedLength, replacement);
  });
}

void TextStorageHighlighter::scheduleContinuation() {
  // The budget is fixed at creation, so it is read here rather than by a step that may outlive us.
  const uint32_t budget = continuationBudget_ ? continuationBudget_ : kHighlightFallbackBudget;
  // Uses the generation current at this moment, so an edit made before the step returns makes its
  // result stale too.
  submitStep(generation_, [budget](wrenfold_core::HighlightSessionProtocol& session) { return session.continueHighlight(budget); });
}

void TextStorageHighlighter::submitStep(uint64_t generation,
                                        std::function<wrenfold_core::HlUpdate(wrenfold_core::HighlightSessionProtocol&)> work) {
  // The step holds the session, never the highlighter: it runs even after a release, and only its
  // result is dropped.
  runEveryOffMain(
      highlightQueue_, main_, shared_from_this(),
      [session = session_, work = std::move(work), generation] {
        wrenfold_core::HlUpdate update = work(*session);
        // The style table is read right after the work, in the same queued task, so the style ids
        // in the update match it.
        return Step{std::move(update), session->styleTable(), generation};
      },
      [](TextStorageHighlighter& self, Step step) { self.handleResult(std::move(step)); });
}

// A current result is applied, then either ends the chain or continues it. A stale one is not
// applied: if it left nothing pending it is dropped, as the newer edit has its own step, and if
// lines are pending the chain goes on.
void TextStorageHighlighter::handleResult(Step step) {
  const bool converged = !step.update.pendingFromLine.has_value();
  if (step.generation == generation_) {
    // Styles go first, because applyLines looks up span ids in the tables set here.
    takeStyles(std::move(step.styles));
    applyLines(step.update.lines);
    didCompleteInitialSetText_ = true;
    isConverged_ = converged;
    if (converged) {
      // The remembered spans serve repeated reports within one chain, and the next edit would
      // clear them anyway.
      cachedLines_.clear();
      scheduleCacheSave();
      return;
    }
  } else if (converged) {
    return;
  }
  // A stale result is not applied, but the highlighting it left pending goes on under the
  // current generation.
  if (isContinuationPaused_) {
    pendingContinuation_ = true;
  } else {
    pendingContinuation_ = false;
    scheduleContinuation();
  }
}

// Position in the table is the style id, so currentStyles_, attributeCache_ and the storage's own
// table must keep the same order. An unchanged table returns early and spares the storage from
// rebuilding its attributes.
void TextStorageHighlighter::takeStyles(std::vector<wrenfold_core::HlStyle> styles) {
  if (styles == currentStyles_) return;  // field by field
  currentStyles_ = std::move(styles);
  attributeCache_.clear();
  for (const auto& style : currentStyles_) attributeCache_.push_back(highlightAttributes(style));
  if (auto storage = storage_.lock()) storage->setStyleAttributes(attributeCache_);
}

void TextStorageHighlighter::applyLines(const std::vector<wrenfold_core::HlLine>& lines) {
  auto storage = storage_.lock();
  if (!storage || lines.empty()) return;
  const uint64_t length = storage->length();
  // Stays raised until endEditing has returned, so notifications sent at the end of the batch are
  // ignored as well.
  isApplyingHighlight_ = true;
  storage->beginEditing();
  std::optional<TextRange> changed;
  for (const auto& line : lines) {
    const auto cached = cachedLines_.find(line.line);
    if (cached != cachedLines_.end() && cached->second == line.spans) continue;
    uint64_t extent = 0;
    size_t applied = 0;
    bool allMonospace = true;
    for (const auto& span : line.spans) {
      const uint64_t start = line.lineStartUtf16 + span.startUtf16;
      // With a length of 100, a span at 98 of 5 units would reach 103 and is skipped.
      if (start + span.lenUtf16 > length) continue;  // the text changed since the step started
      const bool known = span.styleId < attributeCache_.size();
      // An id outside the table falls back to the base font alone.
      storage->replaceAttributes({start, span.lenUtf16}, known ? std::optional<size_t>(span.styleId) : std::nullopt);
      const bool monospace = span.styleId < currentStyles_.size() && currentStyles_[span.styleId].monospace;
      allMonospace = allMonospace && monospace;
      // Furthest end among the applied spans, counted from the line start: spans at 0 of 4 units
      // and at 6 of 3 give 9.
      extent = std::max<uint64_t>(extent, uint64_t(span.startUtf16) + span.lenUtf16);
      ++applied;
    }
    const TextRange lineRange{line.lineStartUtf16, extent};
    // A line counts as code only if all its applied spans are monospace; with no span applied, its
    // mark is left as it was.
    if (applied > 0 && lineRange.end() <= length) storage->setCodeBlock(lineRange, allMonospace);
    if (!changed) {
      changed = lineRange;
    } else {
      const uint64_t from = std::min(changed->location, lineRange.location);
      // Grows to cover both ranges and the gap between them: {10, 5} and {30, 10} become {10, 30}.
      changed = TextRange{from, std::max(changed->end(), lineRange.end()) - from};
    }
    cachedLines_[line.line] = line.spans;
  }
  storage->endEditing();
  // Lowered before the callback, so an edit the callback makes is highlighted like any other.
  isApplyingHighlight_ = false;
  if (changed && onLayoutChanged) onLayoutChanged(*changed);
}

// Restarts the delay each time the text converges, so a run of quick edits leads to one save.
// Cancelling the timer stops a save still waiting for its delay; the shared flag also stops one
// already queued behind other steps.
void TextStorageHighlighter::scheduleCacheSave() {
  if (!cacheDir_ || !didCompleteInitialSetText_ || !isConverged_) return;
  if (pendingSaveCancelled_) *pendingSaveCancelled_ = true;
  pendingSave_.cancel();
  // Atomic because the main thread sets it while the queued task reads it on a worker.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  pendingSaveCancelled_ = cancelled;
  std::weak_ptr<TextStorageHighlighter> weak = weak_from_this();
  // Holds the highlighter weakly so that a waiting timer does not keep it alive; the destructor
  // then submits the save itself.
  pendingSave_ = scheduler_.schedule(kHighlightCacheSaveDelay, [weak, cancelled, session = session_, folder = *cacheDir_] {
    auto self = weak.lock();
    if (!self || *cancelled) return;
    self->highlightQueue_.submit([cancelled, session, folder] {
      // Checked again because a newer save may have been scheduled while this one waited in the
      // queue.
      if (!*cancelled) session->saveHighlightCache(folder);
    });
  });
}

}  // namespace wren::app

/*
 * Stores sent prompts and steps through them; the browser keeps just a position and the draft, and
 * reads the entries from the history passed to it.
 */
#include "assistant/prompt_history.hpp"

namespace wren::app {

void PromptHistory::record(const std::string& prompt) {
  if (!entries_.empty() && entries_.back() == prompt) return;
  entries_.push_back(prompt);
  // With 201 entries the range covers the oldest one alone.
  if (entries_.size() > kLimit) entries_.erase(entries_.begin(), entries_.end() - kLimit);
}

std::optional<std::string> PromptBrowser::up(const PromptHistory& history, const std::string& fieldText) {
  const auto& entries = history.entries();
  if (fieldText.find('\n') != std::string::npos || entries.empty()) return std::nullopt;
  // With three entries, repeated presses give positions 2, 1, 0 and then 0 again.
  if (!index_) {
    draft_ = fieldText;
    index_ = entries.size() - 1;
  } else if (*index_ > 0) {
    --*index_;
  }
  // The history only grows while browsing, so the index stays inside it.
  return entries[*index_];
}

std::optional<std::string> PromptBrowser::down(const PromptHistory& history, const std::string& fieldText) {
  if (fieldText.find('\n') != std::string::npos || !index_) return std::nullopt;
  if (*index_ + 1 < history.entries().size()) return history.entries()[++*index_];
  // Past the newest entry the walk ends and the draft returns.
  index_.reset();
  return draft_;
}

}  // namespace wren::app

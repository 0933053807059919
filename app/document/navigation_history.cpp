/*
 * Keeps visited paths in order with an index on the current one, -1 exactly when the list is
 * empty. The targets only look; the stepped calls move the index.
 */
#include "document/navigation_history.hpp"

namespace wren::app {

void NavigationHistory::record(const std::string& path) {
  // With A, B, C and the index on A, recording D first cuts the list to A, then gives A, D with
  // index 1.
  if (index_ >= 0) entries_.resize(static_cast<size_t>(index_) + 1);
  if (entries_.empty() || entries_[static_cast<size_t>(index_)] != path) {
    entries_.push_back(path);
    index_ = static_cast<int>(entries_.size()) - 1;
  }
}

void NavigationHistory::seed(const std::string& path) {
  if (entries_.empty()) record(path);
}

void NavigationHistory::clear() {
  entries_.clear();
  index_ = -1;
}

std::optional<std::string> NavigationHistory::backTarget() const {
  if (!canGoBack()) return std::nullopt;
  return entries_[static_cast<size_t>(index_) - 1];
}

std::optional<std::string> NavigationHistory::forwardTarget() const {
  if (!canGoForward()) return std::nullopt;
  return entries_[static_cast<size_t>(index_) + 1];
}

void NavigationHistory::steppedBack() {
  if (canGoBack()) --index_;
}

void NavigationHistory::steppedForward() {
  if (canGoForward()) ++index_;
}

}  // namespace wren::app

// The prompts sent from one window, oldest first, at most 200, never stored; and the prompt
// field's walk through them with the up and down keys, the unsent draft kept aside meanwhile.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace wren::app {

class PromptHistory {
 public:
  static constexpr size_t kLimit = 200;

  // A prompt equal to the newest entry is not stored again (equal prompts further back are).
  void record(const std::string& prompt);
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

class PromptBrowser {
 public:
  // Each returns the field's new text when the key is handled, or nothing when it is not (the
  // field then moves its caret). A text with a line break never browses.
  std::optional<std::string> up(const PromptHistory& history, const std::string& fieldText);
  std::optional<std::string> down(const PromptHistory& history, const std::string& fieldText);
  // A prompt was sent: browsing ends (the draft stays).
  void submitted() { index_.reset(); }
  bool browsing() const { return index_.has_value(); }

 private:
  std::optional<size_t> index_;
  std::string draft_;
};

}  // namespace wren::app

// A window's back and forward list of the files it showed, as a browser keeps one. It only
// records: the window moves the index once a step's navigation has succeeded, so a failed back
// or forward leaves it where it was.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wren::app {

class NavigationHistory {
 public:
  // A file opened by anything but back or forward: the forward part is dropped, and the file is
  // added unless it is the current entry already.
  void record(const std::string& path);
  // The window's first file, when nothing is recorded yet.
  void seed(const std::string& path);
  // A new document: nothing to go back or forward to.
  void clear();

  bool canGoBack() const { return index_ > 0; }
  bool canGoForward() const { return index_ >= 0 && index_ + 1 < static_cast<int>(entries_.size()); }
  std::optional<std::string> backTarget() const;
  std::optional<std::string> forwardTarget() const;
  // After the back (forward) target was opened.
  void steppedBack();
  void steppedForward();

  const std::vector<std::string>& entries() const { return entries_; }
  int index() const { return index_; }

 private:
  std::vector<std::string> entries_;
  int index_ = -1;
};

}  // namespace wren::app

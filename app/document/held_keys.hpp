// Keys typed into a window that shows while its editor is still loading: held in order and typed
// into the editor once it is ready, so none is lost.
#pragma once

#include <string>
#include <string_view>

namespace wren::app {

class HeldKeys {
 public:
  // A key's text: a character, "\n" for Enter, "\t" for Tab.
  void type(std::string_view text) { held_ += text; }
  // Removes the last held character; with none held the editor has nothing to remove either
  // (its caret starts at the note's beginning).
  void backspace();
  bool empty() const { return held_.empty(); }
  std::string take();

 private:
  std::string held_;
};

}  // namespace wren::app
